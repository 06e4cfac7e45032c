// Names for places and people that may have been left unnamed.
import type { Contact, Location } from "./production";

export function locationDisplayName(location: Location): string {
  const name = location.name.trim();
  if (name !== "") return name;
  const played = location.scriptNames.join(", ");
  return played !== "" ? played : "Unnamed place";
}

export function contactDisplayName(contact: Contact): string {
  const name = contact.name.trim();
  if (name !== "") return name;
  const character = contact.character?.trim() ?? "";
  if (character !== "") return `${character} (cast)`;
  const role = contact.role.trim();
  return role !== "" ? role : "Unnamed";
}
