// Enumerations of the production record and their display labels.

export const elementStatuses = ["needed", "sourcing", "approved", "ready"] as const;
export type ElementStatus = (typeof elementStatuses)[number];
export const elementStatusLabels: Record<ElementStatus, string> = { needed: "Needed", sourcing: "Sourcing", approved: "Approved", ready: "Ready" };

export const sceneFlagIds = [
  "minors",
  "stunts",
  "animals",
  "weapons",
  "intimacy",
  "fire_smoke",
  "water",
  "heights",
  "vehicles",
  "night_exterior",
  "crowd",
  "nudity",
] as const;
export type SceneFlagId = (typeof sceneFlagIds)[number];

export const sceneFlagLabels: Readonly<Record<SceneFlagId, string>> = {
  minors: "Minors",
  stunts: "Stunts",
  animals: "Animals",
  weapons: "Weapons",
  intimacy: "Intimacy",
  fire_smoke: "Fire or smoke",
  water: "Water",
  heights: "Heights",
  vehicles: "Vehicle action",
  night_exterior: "Night exterior",
  crowd: "Crowd",
  nudity: "Nudity",
};

export const timesOfDay = [
  "DAY",
  "NIGHT",
  "MORNING",
  "AFTERNOON",
  "EVENING",
  "DAWN",
  "DUSK",
  "SUNRISE",
  "SUNSET",
  "MAGIC HOUR",
  "CONTINUOUS",
] as const;

export const breakdownStatuses = ["todo", "doing", "done"] as const;
export type BreakdownStatus = (typeof breakdownStatuses)[number];

export const locationStatusLabels = {
  scouting: "Scouting",
  option: "On hold",
  locked: "Locked",
  passed: "Passed",
} as const;
export type LocationStatus = keyof typeof locationStatusLabels;

export const bookingLabels = { hold: "On hold", booked: "Booked", released: "Released" } as const;
export type Booking = keyof typeof bookingLabels;

export const shotSizes = ["EWS", "WS", "MS", "MCU", "CU", "ECU", "INSERT", "OTS", "POV", "TWO SHOT"] as const;
export type ShotSize = (typeof shotSizes)[number];

export const shotMovements = [
  "static",
  "pan",
  "tilt",
  "dolly",
  "track",
  "crane",
  "handheld",
  "steadicam",
  "drone",
] as const;
export type ShotMovement = (typeof shotMovements)[number];

export const callStatuses = ["pending", "sent", "viewed", "confirmed", "declined"] as const;
export type CallStatus = (typeof callStatuses)[number];

export const vfxStatusLabels = {
  not_started: "Not started",
  in_progress: "In progress",
  for_review: "For review",
  approved: "Approved",
  final: "Final",
} as const;
export type VfxStatus = keyof typeof vfxStatusLabels;

export const musicUseLabels = {
  BI: "Background instrumental",
  BV: "Background vocal",
  VI: "Visual instrumental",
  VV: "Visual vocal",
  MT: "Main title",
  ET: "End title",
} as const;
export type MusicUse = keyof typeof musicUseLabels;

export const musicLicenseStates = ["cleared", "pending", "not_needed"] as const;
export type MusicLicense = (typeof musicLicenseStates)[number];

export const deliverableStatusLabels = {
  to_do: "To do",
  in_progress: "In progress",
  delivered: "Delivered",
  accepted: "Accepted",
} as const;
export type DeliverableStatus = keyof typeof deliverableStatusLabels;

export const paperworkKindLabels = {
  talent_release: "Talent release",
  minor_release: "Minor release",
  location_release: "Location release",
  permit: "Filming permit",
  insurance: "Certificate of insurance",
  music_license: "Music license",
  other: "Other",
} as const;
export type PaperworkKind = keyof typeof paperworkKindLabels;

export const paperworkStatusLabels = {
  needed: "Needed",
  sent: "Sent",
  signed: "Signed",
  approved: "Approved",
  expired: "Expired",
} as const;
export type PaperworkStatus = keyof typeof paperworkStatusLabels;

export const gearDepartmentLabels = {
  camera: "Camera",
  lenses: "Lenses",
  grip: "Grip",
  electric: "Electric",
  sound: "Sound",
  other: "Other",
} as const;
export type GearDepartment = keyof typeof gearDepartmentLabels;

export const gearStatusLabels = {
  needed: "Needed",
  quoted: "Quoted",
  booked: "Booked",
  returned: "Returned",
} as const;
export type GearStatus = keyof typeof gearStatusLabels;

export const approvalSubjectLabels = {
  script: "Script draft",
  schedule: "Schedule",
  budget: "Budget",
  callsheet: "Call sheet",
} as const;
export type ApprovalSubject = keyof typeof approvalSubjectLabels;

export const approvalDecisions = ["approved", "changes"] as const;
export type ApprovalDecision = (typeof approvalDecisions)[number];

export const festivalStatusLabels = {
  planned: "Planned",
  submitted: "Submitted",
  accepted: "Accepted",
  declined: "Not selected",
  withdrawn: "Withdrawn",
  screened: "Screened",
} as const;
export type FestivalStatus = keyof typeof festivalStatusLabels;

export const candidateStatusLabels = {
  considering: "Considering",
  audition: "Auditioning",
  callback: "Callback",
  offer: "Offer out",
  cast: "Cast",
  passed: "Passed",
} as const;
export type CandidateStatus = keyof typeof candidateStatusLabels;

export const adrReasonLabels = {
  noise: "Noise on set",
  performance: "Performance",
  added: "Added line",
  changed: "Line changed",
  clarity: "Clarity",
  walla: "Walla / group",
} as const;
export type AdrReason = keyof typeof adrReasonLabels;

export const adrStatusLabels = { to_record: "To record", recorded: "Recorded", approved: "Approved" } as const;
export type AdrStatus = keyof typeof adrStatusLabels;

export const takeStatusLabels = {
  good: "Good",
  ng: "No good",
  false_start: "False start",
  incomplete: "Incomplete",
  wild: "Wild track",
} as const;
export type TakeStatus = keyof typeof takeStatusLabels;

export const reportTimeFields = [
  { key: "crewCall", label: "Crew call" },
  { key: "firstShot", label: "First shot" },
  { key: "lunchStart", label: "Lunch" },
  { key: "lunchEnd", label: "Back in" },
  { key: "firstShotAfterLunch", label: "First shot after lunch" },
  { key: "cameraWrap", label: "Camera wrap" },
  { key: "lastOut", label: "Last person out" },
] as const;
export type ReportTimeKey = (typeof reportTimeFields)[number]["key"];
