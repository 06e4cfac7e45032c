// The chart of accounts (version 2), its sub-accounts, and the reading of
// account codes written against the first chart.

export const chartVersion = 2;

export type AccountGroup = "atl" | "production" | "post" | "other";

export interface Account {
  code: string;
  name: string;
  group: AccountGroup;
}

export interface SubAccount {
  code: string;
  name: string;
}

export const accountGroupLabels: Readonly<Record<AccountGroup, string>> = {
  atl: "Above the line",
  production: "Production",
  post: "Post-production",
  other: "Other",
};

export const chartOfAccounts: readonly Account[] = [
  { code: "1100", name: "Story, rights & continuity", group: "atl" },
  { code: "1200", name: "Producers unit", group: "atl" },
  { code: "1300", name: "Director", group: "atl" },
  { code: "1400", name: "Cast", group: "atl" },
  { code: "1500", name: "Bits & stunts", group: "atl" },
  { code: "1800", name: "ATL travel & living", group: "atl" },
  { code: "2000", name: "Production staff", group: "production" },
  { code: "2100", name: "Extra talent", group: "production" },
  { code: "2200", name: "Set design", group: "production" },
  { code: "2300", name: "Set construction", group: "production" },
  { code: "2400", name: "Set striking", group: "production" },
  { code: "2500", name: "Set operations", group: "production" },
  { code: "2600", name: "Special effects", group: "production" },
  { code: "2700", name: "Set dressing", group: "production" },
  { code: "2800", name: "Property", group: "production" },
  { code: "2900", name: "Wardrobe", group: "production" },
  { code: "3000", name: "Picture vehicles", group: "production" },
  { code: "3100", name: "Makeup & hairdressing", group: "production" },
  { code: "3200", name: "Lighting", group: "production" },
  { code: "3300", name: "Camera", group: "production" },
  { code: "3400", name: "Production sound", group: "production" },
  { code: "3500", name: "Transportation", group: "production" },
  { code: "3600", name: "Location", group: "production" },
  { code: "3700", name: "Production media & lab", group: "production" },
  { code: "3800", name: "Travel & living", group: "production" },
  { code: "4000", name: "Facilities", group: "production" },
  { code: "4100", name: "Animals", group: "production" },
  { code: "4200", name: "Second unit", group: "production" },
  { code: "4400", name: "Aerial unit", group: "production" },
  { code: "4500", name: "Marine unit", group: "production" },
  { code: "4800", name: "Re-shoots", group: "production" },
  { code: "5000", name: "Post staff & facilities", group: "post" },
  { code: "5100", name: "Editing", group: "post" },
  { code: "5200", name: "Music", group: "post" },
  { code: "5300", name: "Post sound", group: "post" },
  { code: "5400", name: "Visual effects", group: "post" },
  { code: "5500", name: "Picture post & deliverables", group: "post" },
  { code: "5600", name: "Titles", group: "post" },
  { code: "5700", name: "Stock footage & continuity script", group: "post" },
  { code: "5800", name: "Post travel & living", group: "post" },
  { code: "6300", name: "Tests", group: "other" },
  { code: "6400", name: "Studio expenses", group: "other" },
  { code: "6500", name: "Publicity & festivals", group: "other" },
  { code: "6700", name: "Insurance", group: "other" },
  { code: "6800", name: "General expense", group: "other" },
];

export const subAccounts: Readonly<Record<string, readonly SubAccount[]>> = {
  "1100": [
    { code: "1101", name: "Writers" },
    { code: "1102", name: "Rights purchased" },
    { code: "1103", name: "Research" },
    { code: "1104", name: "Story consultants" },
    { code: "1108", name: "Script printing" },
    { code: "1110", name: "Clearance" },
  ],
  "1200": [
    { code: "1201", name: "Executive producer" },
    { code: "1202", name: "Producers" },
    { code: "1203", name: "Co-producer" },
    { code: "1205", name: "Assistants to the producers" },
    { code: "1250", name: "Driver" },
    { code: "1255", name: "Car allowances" },
    { code: "1280", name: "Entertainment" },
    { code: "1285", name: "Misc expenses" },
  ],
  "1300": [
    { code: "1301", name: "Director" },
    { code: "1305", name: "Assistant to the director" },
    { code: "1306", name: "Technical advisors" },
    { code: "1350", name: "Driver" },
    { code: "1355", name: "Car allowances" },
    { code: "1385", name: "Misc expenses" },
  ],
  "1400": [
    { code: "1401", name: "Lead cast" },
    { code: "1404", name: "Supporting cast" },
    { code: "1405", name: "Day players" },
    { code: "1406", name: "Stunt coordinator" },
    { code: "1407", name: "Stunts & adjustments" },
    { code: "1410", name: "Casting" },
    { code: "1415", name: "Rehearsals" },
    { code: "1420", name: "Looping & ADR" },
  ],
  "1500": [
    { code: "1501", name: "Bits" },
    { code: "1505", name: "Stunt players" },
  ],
  "1800": [
    { code: "1801", name: "Airfares" },
    { code: "1802", name: "Hotels" },
    { code: "1803", name: "Per diem" },
  ],
  "2000": [
    { code: "2001", name: "Production manager" },
    { code: "2002", name: "First assistant director" },
    { code: "2003", name: "Second assistant director" },
    { code: "2004", name: "Production coordinator" },
    { code: "2005", name: "Script supervisor" },
    { code: "2006", name: "Production accountant" },
    { code: "2010", name: "Production assistants" },
    { code: "2050", name: "Office expenses" },
  ],
  "2100": [
    { code: "2101", name: "Stand-ins" },
    { code: "2102", name: "Background" },
    { code: "2105", name: "Extras casting" },
  ],
  "2200": [
    { code: "2201", name: "Production designer" },
    { code: "2202", name: "Art director" },
    { code: "2205", name: "Art department crew" },
    { code: "2210", name: "Art purchases & rentals" },
  ],
  "2300": [
    { code: "2301", name: "Construction crew" },
    { code: "2310", name: "Materials" },
    { code: "2320", name: "Stage rentals" },
  ],
  "2500": [
    { code: "2501", name: "Key grip" },
    { code: "2502", name: "Grips" },
    { code: "2510", name: "Grip equipment" },
    { code: "2520", name: "Craft service" },
  ],
  "2600": [
    { code: "2601", name: "Effects coordinator" },
    { code: "2610", name: "Effects purchases & rentals" },
  ],
  "2700": [
    { code: "2701", name: "Set decorator" },
    { code: "2702", name: "Set dressers" },
    { code: "2710", name: "Dressing purchases & rentals" },
  ],
  "2800": [
    { code: "2801", name: "Property master" },
    { code: "2810", name: "Prop purchases & rentals" },
  ],
  "2900": [
    { code: "2901", name: "Costume designer" },
    { code: "2902", name: "Costumers" },
    { code: "2910", name: "Wardrobe purchases & rentals" },
    { code: "2920", name: "Cleaning & dyeing" },
  ],
  "3000": [
    { code: "3001", name: "Picture car coordinator" },
    { code: "3010", name: "Picture vehicle rentals" },
  ],
  "3100": [
    { code: "3101", name: "Makeup artists" },
    { code: "3102", name: "Hair stylists" },
    { code: "3110", name: "Makeup & hair supplies" },
  ],
  "3200": [
    { code: "3201", name: "Gaffer" },
    { code: "3202", name: "Electricians" },
    { code: "3210", name: "Lighting equipment" },
    { code: "3220", name: "Generator & power" },
  ],
  "3300": [
    { code: "3301", name: "Director of photography" },
    { code: "3302", name: "Camera operator" },
    { code: "3303", name: "Assistant camera" },
    { code: "3305", name: "DIT" },
    { code: "3310", name: "Camera package" },
    { code: "3320", name: "Still photographer" },
  ],
  "3400": [
    { code: "3401", name: "Sound mixer" },
    { code: "3402", name: "Boom operator" },
    { code: "3410", name: "Sound package" },
    { code: "3420", name: "Walkies" },
  ],
  "3500": [
    { code: "3501", name: "Transportation coordinator" },
    { code: "3502", name: "Drivers" },
    { code: "3510", name: "Vehicle rentals" },
    { code: "3520", name: "Fuel" },
  ],
  "3600": [
    { code: "3601", name: "Location manager" },
    { code: "3605", name: "Site rentals" },
    { code: "3610", name: "Permits" },
    { code: "3615", name: "Police & fire" },
    { code: "3620", name: "Catering" },
    { code: "3625", name: "Security" },
    { code: "3630", name: "Location expenses" },
  ],
  "3700": [
    { code: "3701", name: "Media & drives" },
    { code: "3710", name: "Lab & processing" },
    { code: "3720", name: "Dailies" },
  ],
  "3800": [
    { code: "3801", name: "Airfares" },
    { code: "3802", name: "Hotels" },
    { code: "3803", name: "Per diem" },
  ],
  "4000": [
    { code: "4001", name: "Trailers & dressing rooms" },
    { code: "4010", name: "Production office" },
  ],
  "4100": [
    { code: "4101", name: "Animal handlers" },
    { code: "4110", name: "Animal rentals" },
  ],
  "5000": [
    { code: "5001", name: "Post supervisor" },
    { code: "5010", name: "Post facilities" },
  ],
  "5100": [
    { code: "5101", name: "Editor" },
    { code: "5102", name: "Assistant editor" },
    { code: "5110", name: "Editing equipment" },
  ],
  "5200": [
    { code: "5201", name: "Composer" },
    { code: "5210", name: "Music licensing" },
    { code: "5220", name: "Music recording" },
  ],
  "5300": [
    { code: "5301", name: "Sound editorial" },
    { code: "5310", name: "ADR & foley" },
    { code: "5320", name: "Mix" },
  ],
  "5400": [
    { code: "5401", name: "VFX supervisor" },
    { code: "5410", name: "VFX vendors" },
  ],
  "5500": [
    { code: "5501", name: "Color grading" },
    { code: "5510", name: "Online & conform" },
    { code: "5520", name: "Deliverables" },
  ],
  "5600": [
    { code: "5601", name: "Title design" },
    { code: "5610", name: "End credits" },
  ],
  "5700": [
    { code: "5701", name: "Film rights & clips" },
    { code: "5702", name: "Stock footage" },
    { code: "5703", name: "Continuity script" },
  ],
  "6300": [
    { code: "6301", name: "Tests" },
  ],
  "6500": [
    { code: "6501", name: "Unit publicist" },
    { code: "6514", name: "Still photographer" },
    { code: "6520", name: "EPK" },
    { code: "6594", name: "Previews & screenings" },
    { code: "6595", name: "Festivals" },
  ],
  "6700": [
    { code: "6701", name: "Production package" },
    { code: "6702", name: "Negative & media insurance" },
    { code: "6703", name: "Errors & omissions" },
    { code: "6705", name: "Other insurance" },
  ],
  "6800": [
    { code: "6820", name: "Legal" },
    { code: "6825", name: "Accounting" },
    { code: "6840", name: "Storage" },
    { code: "6850", name: "Payroll service" },
    { code: "6851", name: "Bank fees" },
    { code: "6855", name: "Incentive processing" },
    { code: "6885", name: "Misc expenses" },
  ],
};

const chartOneMapping: ReadonlyMap<string, { account: string; detail?: string }> = new Map([
  ["1100", { account: "1100" }],
  ["1200", { account: "1100", detail: "1101" }],
  ["1300", { account: "1200" }],
  ["1400", { account: "1300" }],
  ["1500", { account: "1400" }],
  ["2000", { account: "2000" }],
  ["2100", { account: "2100" }],
  ["2200", { account: "2200" }],
  ["2300", { account: "2300" }],
  ["2500", { account: "2700" }],
  ["2600", { account: "2800" }],
  ["2700", { account: "2900" }],
  ["2800", { account: "3100" }],
  ["2900", { account: "3200" }],
  ["3000", { account: "3300" }],
  ["3200", { account: "3400" }],
  ["3300", { account: "3500" }],
  ["3400", { account: "3600" }],
  ["3500", { account: "3000" }],
  ["3600", { account: "2600" }],
  ["3700", { account: "3600", detail: "3620" }],
  ["3800", { account: "3700" }],
  ["4000", { account: "5100" }],
  ["4100", { account: "5200" }],
  ["4200", { account: "5300" }],
  ["4300", { account: "5400" }],
  ["4400", { account: "5500" }],
  ["5000", { account: "6700" }],
  ["5100", { account: "6800", detail: "6820" }],
  ["5200", { account: "6800" }],
  ["5300", { account: "6500" }],
]);

const accountCodes: ReadonlySet<string> = new Set(chartOfAccounts.map((a) => a.code));

/** Whether a value is an account code of the current chart. */
export function isAccountCode(value: unknown): value is string {
  return typeof value === "string" && accountCodes.has(value);
}

/** The account and sub-account of the current chart that a first-chart code becomes, if any. */
export function mapChartOneAccount(value: unknown): { account: string; detail?: string } | undefined {
  return typeof value === "string" ? chartOneMapping.get(value) : undefined;
}

/** The name of a sub-account, looked up under the account of its first two digits. */
export function subAccountName(code: string): string | undefined {
  const list = Object.hasOwn(subAccounts, code.slice(0, 2) + "00") ? subAccounts[code.slice(0, 2) + "00"] : undefined;
  return list?.find((s) => s.code === code)?.name;
}
