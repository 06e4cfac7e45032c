// The built-in breakdown categories, in their standard order.

export const builtInCategoryIds = [
  "cast",
  "background",
  "stunts",
  "props",
  "set_dressing",
  "wardrobe",
  "makeup_hair",
  "vehicles",
  "animals",
  "sfx",
  "vfx",
  "sound",
  "music",
  "special_equipment",
  "greenery",
  "camera",
  "mechanical_fx",
  "weapons",
  "art_department",
  "security",
  "additional_labor",
  "miscellaneous",
  "notes",
] as const;
export type BuiltInCategoryId = (typeof builtInCategoryIds)[number];

export const categoryLabels: Readonly<Record<BuiltInCategoryId, string>> = {
  cast: "Cast",
  background: "Background",
  stunts: "Stunts",
  props: "Props",
  set_dressing: "Set dressing",
  wardrobe: "Wardrobe",
  makeup_hair: "Makeup & hair",
  vehicles: "Vehicles",
  animals: "Animals",
  sfx: "Special effects",
  vfx: "Visual effects",
  sound: "Sound",
  music: "Music",
  special_equipment: "Special equipment",
  greenery: "Greenery",
  camera: "Camera",
  mechanical_fx: "Mechanical effects",
  weapons: "Weapons",
  art_department: "Art department",
  security: "Security",
  additional_labor: "Additional labor",
  miscellaneous: "Miscellaneous",
  notes: "Notes",
};

export const categoryColors: Readonly<Record<BuiltInCategoryId, string>> = {
  cast: "#E53935",
  background: "#43A047",
  stunts: "#FB8C00",
  props: "#8E24AA",
  set_dressing: "#6D4C41",
  wardrobe: "#1E88E5",
  makeup_hair: "#EC407A",
  vehicles: "#D81B60",
  animals: "#7CB342",
  sfx: "#1565C0",
  vfx: "#00ACC1",
  sound: "#5E35B1",
  music: "#3949AB",
  special_equipment: "#757575",
  greenery: "#2E7D32",
  camera: "#F4511E",
  mechanical_fx: "#00897B",
  weapons: "#B71C1C",
  art_department: "#C0CA33",
  security: "#455A64",
  additional_labor: "#8D6E63",
  miscellaneous: "#FDD835",
  notes: "#9E9E9E",
};

export const customCategoryColor = "#78909C";

/** The prefix of a custom category's id. */
export const customCategoryPrefix = "custom:";

/** A custom category id: the prefix and 1 to 60 letters, digits or underscores of any script. */
export const customCategoryPattern = /^custom:[\p{L}\p{N}_]{1,60}$/u;

const builtIn: ReadonlySet<string> = new Set(builtInCategoryIds);

export function isBuiltInCategory(id: string): id is BuiltInCategoryId {
  return builtIn.has(id);
}
