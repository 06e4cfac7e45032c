// The production record: breakdown, people, places, boards, call sheets, shots,
// post-production lists, on-set logs and the office lists.
import type {
  AdrReason,
  AdrStatus,
  ApprovalDecision,
  ApprovalSubject,
  Booking,
  BreakdownStatus,
  CallStatus,
  CandidateStatus,
  DeliverableStatus,
  ElementStatus,
  FestivalStatus,
  GearDepartment,
  GearStatus,
  LocationStatus,
  MusicLicense,
  MusicUse,
  PaperworkKind,
  PaperworkStatus,
  ReportTimeKey,
  SceneFlagId,
  ShotMovement,
  ShotSize,
  TakeStatus,
  VfxStatus,
} from "./enumerations";

export const productionLimits = {
  maxRecords: 5000,
  maxStrips: 5000,
  maxText: 2000,
  maxShort: 200,
  maxImages: 12,
  maxImageChars: 1_500_000,
} as const;

export interface Picture {
  id: string;
  src: string;
  caption?: string;
}

export interface TagRange {
  start: number;
  end: number;
}

export interface Tag {
  id: string;
  sceneId: string;
  category: string;
  name: string;
  blockId?: string;
  note?: string;
  quantity?: number;
  range?: TagRange;
}

export interface ElementLink {
  category: string;
  name: string;
}

export interface Element {
  id: string;
  category: string;
  name: string;
  number?: string;
  vendor?: string;
  contactId?: string;
  description?: string;
  notes?: string;
  aliases?: string[];
  status?: ElementStatus;
  cost?: number;
  links?: ElementLink[];
  images?: Picture[];
  dropAfter?: number;
  flags?: SceneFlagId[];
}

export interface SceneBreakdown {
  sceneId: string;
  scriptDay?: string;
  estimate?: string;
  prep?: string;
  timeOfDay?: string;
  screenTime?: string;
  episode?: string;
  unit?: string;
  sequence?: string;
  locationId?: string;
  reviewed?: string;
  synopsis?: string;
  notes?: string;
  flags?: SceneFlagId[];
  dismissedFlags?: SceneFlagId[];
  status?: BreakdownStatus;
}

export interface BreakdownCategory {
  id: string;
  label?: string;
  color?: string;
  hidden?: true;
}

export interface Contact {
  id: string;
  name: string;
  role: string;
  department?: string;
  email?: string;
  phone?: string;
  character?: string;
  booking?: Booking;
  unavailable?: string[];
  minor?: true;
}

export interface Location {
  id: string;
  name: string;
  scriptNames: string[];
  address?: string;
  parking?: string;
  nearestHospital?: string;
  contactName?: string;
  contactPhone?: string;
  fee?: string;
  notes?: string;
  facilities?: string;
  sound?: string;
  status?: LocationStatus;
  lat?: number;
  lon?: number;
  images?: Picture[];
}

export interface ShootDay {
  id: string;
  label: string;
  date?: string;
}

export type Strip =
  | { kind: "scene"; sceneId: string }
  | { kind: "day_break"; dayId: string }
  | { kind: "banner"; text: string };

export interface Schedule {
  id: string;
  name: string;
  days: ShootDay[];
  strips: Strip[];
}

export interface CallSheetPerson {
  contactId: string;
  callTime: string;
  status: CallStatus;
  note?: string;
}

export interface CallSheetScene {
  id: string;
  number: string;
  heading: string;
  eighths: number;
  cast: string[];
}

export interface CallSheet {
  id: string;
  dayId: string;
  generalCall: string;
  locationIds: string[];
  sceneIds: string[];
  people: CallSheetPerson[];
  scenes?: CallSheetScene[];
  weather?: string;
  sunrise?: string;
  sunset?: string;
  nearestHospital?: string;
  notes?: string;
}

export interface Shot {
  id: string;
  sceneId: string;
  number: string;
  size: ShotSize;
  description: string;
  movement?: ShotMovement;
  lens?: string;
  setup?: number;
  storyboard?: string;
  done?: boolean;
}

export interface EditNote {
  id: string;
  timecode: string;
  text: string;
  cut?: string;
  by?: string;
  sceneId?: string;
  done?: boolean;
}

export interface VfxShot {
  id: string;
  code: string;
  description: string;
  status: VfxStatus;
  vendor?: string;
  due?: string;
  sceneId?: string;
  frames?: number;
}

export interface MusicCue {
  id: string;
  number: string;
  title: string;
  timeIn: string;
  timeOut: string;
  use: MusicUse;
  composer?: string;
  publisher?: string;
  pro?: string;
  licensed?: MusicLicense;
}

export interface Deliverable {
  id: string;
  name: string;
  status: DeliverableStatus;
  spec?: string;
  due?: string;
}

export interface Take {
  id: string;
  sceneId: string;
  slate: string;
  take: number;
  camera?: string;
  lens?: string;
  sound?: string;
  dayId?: string;
  shotId?: string;
  time?: string;
  seconds?: number;
  circled?: true;
  status?: TakeStatus;
  note?: string;
}

export type DailyReport = {
  id: string;
  dayId: string;
  completed: string[];
  partial: string[];
  weather?: string;
  delays?: string;
  safety?: string;
  equipment?: string;
  notes?: string;
} & { [K in ReportTimeKey]?: string };

export interface Candidate {
  id: string;
  role: string;
  name: string;
  status: CandidateStatus;
  agent?: string;
  email?: string;
  phone?: string;
  reel?: string;
  audition?: string;
  rating?: number;
  notes?: string;
  photo?: string;
}

export interface AdrCue {
  id: string;
  number: string;
  character: string;
  line: string;
  reason: AdrReason;
  status: AdrStatus;
  sceneId?: string;
  blockId?: string;
  timeIn?: string;
  timeOut?: string;
  newLine?: string;
  notes?: string;
}

export interface CreditEntry {
  role: string;
  names: string[];
}

export interface CreditBlock {
  id: string;
  heading: string;
  entries: CreditEntry[];
}

export interface Paperwork {
  id: string;
  kind: PaperworkKind;
  title: string;
  status: PaperworkStatus;
  contactId?: string;
  locationId?: string;
  due?: string;
  expires?: string;
  notes?: string;
  images?: Picture[];
}

export interface GearItem {
  id: string;
  department: GearDepartment;
  name: string;
  qty: number;
  status: GearStatus;
  vendor?: string;
  source?: string;
  dayRate?: number;
  days?: number;
  notes?: string;
}

export interface Approval {
  id: string;
  subject: ApprovalSubject;
  label: string;
  by: string;
  at: string;
  decision: ApprovalDecision;
  fingerprint: string;
  refId?: string;
  note?: string;
}

export interface Alert {
  id: string;
  at: string;
  text: string;
  contactIds: string[];
  sent?: true;
}

export interface Festival {
  id: string;
  festival: string;
  status: FestivalStatus;
  category?: string;
  via?: string;
  deliverables?: string;
  deadline?: string;
  notifyBy?: string;
  fee?: number;
  url?: string;
  notes?: string;
}

export interface Production {
  tags: Tag[];
  elements: Element[];
  sceneBreakdowns: SceneBreakdown[];
  contacts: Contact[];
  locations: Location[];
  schedules: Schedule[];
  callSheets: CallSheet[];
  shots: Shot[];
  editNotes: EditNote[];
  vfxShots: VfxShot[];
  musicCues: MusicCue[];
  deliverables: Deliverable[];
  categories?: BreakdownCategory[];
  takes?: Take[];
  reports?: DailyReport[];
  candidates?: Candidate[];
  adr?: AdrCue[];
  credits?: CreditBlock[];
  paperwork?: Paperwork[];
  gear?: GearItem[];
  approvals?: Approval[];
  alerts?: Alert[];
  festivals?: Festival[];
  notified?: Schedule;
}

/** A new production with the twelve always-present lists, each empty. */
export function emptyProduction(): Production {
  return {
    tags: [],
    elements: [],
    sceneBreakdowns: [],
    contacts: [],
    locations: [],
    schedules: [],
    callSheets: [],
    shots: [],
    editNotes: [],
    vfxShots: [],
    musicCues: [],
    deliverables: [],
  };
}
