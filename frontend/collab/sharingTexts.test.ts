import { describe, expect, it } from "vitest";
import { CloudDeviceUnreadable, SignInRequired } from "../sync/account";
import { ShareListFull } from "./shareLinks";
import { makeLinkLabel, onSetLine, recipientList, roleChoices, shareFailure, shareStatusText, shortDate } from "./sharingTexts";

describe("sharing texts", () => {
  const now = Date.UTC(2026, 2, 2);
  it.each<[string, { active: boolean; views: number; expiresAt: number }, string]>([
    ["never opened", { active: true, views: 0, expiresAt: now + 1e9 }, `Not opened yet · until ${shortDate(now + 1e9)}`],
    ["opened once", { active: true, views: 1, expiresAt: now + 1e9 }, `Opened 1 time · until ${shortDate(now + 1e9)}`],
    ["opened three times", { active: true, views: 3, expiresAt: now + 1e9 }, `Opened 3 times · until ${shortDate(now + 1e9)}`],
    ["turned off before it expired", { active: false, views: 2, expiresAt: now + 1e9 }, "Turned off"],
    ["expired", { active: false, views: 2, expiresAt: now - 1 }, "Expired"],
  ])("a link %s", (_, link, text) => {
    expect(shareStatusText(link, now)).toBe(text);
  });

  it("splits recipients at commas and line breaks, and labels the button by their number", () => {
    const names = recipientList("Jo Park,\n Sam at Northlight , ,Lee");
    expect(names).toEqual(["Jo Park", "Sam at Northlight", "Lee"]);
    expect(makeLinkLabel(false, names.length)).toBe("Make 3 links");
    expect(makeLinkLabel(false, 1)).toBe("Make link");
    expect(makeLinkLabel(true, 3)).toBe("Making…");
  });

  it("shows a size failure as it is and any other as the general sentence", () => {
    expect(shareFailure(new Error("This script is too large to share as a link."))).toBe("This script is too large to share as a link.");
    expect(shareFailure(new Error("Part is TOO LARGE"))).toBe("Part is TOO LARGE");
    expect(shareFailure(new Error("socket"))).toBe("That didn't go through. Check your connection and try again.");
  });

  it.each([
    [new ShareListFull(218), "This script already has 218 live links, as many as this computer can keep. Turn off the ones no longer needed, then try again."],
    [new CloudDeviceUnreadable(), "This project's cloud registration on this computer can't be read."],
    [new SignInRequired(), "Sign in to your Framewick Studio account first."],
  ])("says what happened instead of blaming the connection: %s", (error, text) => {
    expect(shareFailure(error)).toBe(text);
  });

  it("tells the assistant director's rights apart from the producer's", () => {
    const hint = (role: string) => roleChoices.find((c) => c.role === role)!.hint;
    expect(hint("assistant_director")).toBe("Reads the script; edits schedules, call sheets and shots, not the budget");
    expect(roleChoices.map((c) => c.role)).toEqual(["writer", "producer", "assistant_director", "crew", "read_only"]);
  });

  it.each<[Parameters<typeof onSetLine>[0], string]>([
    [{ session: { projectName: "Night Ferry", status: "connected" }, running: true, connected: 2, cloudStatus: "live", cloudPeople: 1 }, "Writing with Night Ferry"],
    [{ session: { projectName: "Night Ferry", status: "connecting" }, running: false, connected: 0, cloudStatus: "off", cloudPeople: 0 }, "Writing with Night Ferry · connecting"],
    [{ session: { projectName: "Night Ferry", status: "offline" }, running: false, connected: 0, cloudStatus: "off", cloudPeople: 0 }, "Writing with Night Ferry · offline"],
    [{ session: null, running: true, connected: 2, cloudStatus: "live", cloudPeople: 1 }, "On set · 2 · cloud"],
    [{ session: null, running: false, connected: 0, cloudStatus: "live", cloudPeople: 3 }, "Live in the cloud · 3 here"],
    [{ session: null, running: false, connected: 0, cloudStatus: "connecting", cloudPeople: 0 }, "Connecting to the cloud…"],
    [{ session: null, running: false, connected: 0, cloudStatus: "offline", cloudPeople: 0 }, "Cloud offline · saved here"],
    [{ session: null, running: false, connected: 0, cloudStatus: "off", cloudPeople: 0 }, ""],
  ])("the on-set line %#", (state, line) => {
    expect(onSetLine(state)).toBe(line);
  });
});
