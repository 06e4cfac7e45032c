import { describe, expect, it } from "vitest";
import { emptyProduction, type Alert, type Contact, type Schedule } from "../../production/production";
import { approval, changeAddresses, mailDraft, markTold, toldCopy } from "./scheduleNotices";

const alert = (id: string, contactIds: string[] = []): Alert => ({ id, at: "2026-03-01T00:00:00Z", text: `change ${id}`, contactIds });
const schedule: Schedule = { id: "s1", name: "Shooting schedule", days: [], strips: [] };

describe("the change notice", () => {
  it("writes only to plain addresses of contacts that still exist, each once", () => {
    const contacts: Contact[] = [
      ["a", "x@y"], ["b", "two words@example.com"], ["c", "a@b@c"], ["d", ""], ["e", "kim@example.com"], ["f", "x@y,z@w"], ["g", "@y"],
    ].map(([id, email]) => ({ id, name: id.toUpperCase(), role: "", email }) as Contact);
    const changes = [alert("1", ["a", "b", "c", "d"]), alert("2", ["e", "a", "f", "g", "gone"])];
    expect(changeAddresses(changes, contacts)).toEqual(["x@y", "kim@example.com"]);
    expect(mailDraft(["x@y", "kim@example.com"], "Night & Day: schedule changes", "Line 1\nLine 2 ?")).toBe(
      "mailto:?bcc=x%40y%2Ckim%40example.com&subject=Night%20%26%20Day%3A%20schedule%20changes&body=Line%201%0ALine%202%20%3F",
    );
  });

  it("tells: stores the schedule, marks the changes sent and keeps the last 200", () => {
    const before = { ...emptyProduction(), alerts: Array.from({ length: 195 }, (_, i) => alert(`old${i}`)) };
    const told = markTold(before, schedule, Array.from({ length: 10 }, (_, i) => alert(`new${i}`)));
    expect(told.alerts).toHaveLength(200);
    expect(told.alerts![0].id).toBe("old5");
    expect(told.alerts!.slice(-10).every((a) => a.sent === true)).toBe(true);
    expect(told.notified).toBe(schedule);
    expect(toldCopy(told, schedule)).toBe(schedule);
    expect(toldCopy(told, { ...schedule, id: "s2" })).toBeUndefined();
    expect(markTold(emptyProduction(), schedule, []).alerts).toBeUndefined();
  });

  it("signs as the trimmed name, else Producer", () => {
    const at = new Date("2026-03-02T10:00:00Z");
    expect(approval("schedule", "s1", "Shooting schedule", "00ff", "   ", at)).toMatchObject({
      subject: "schedule", refId: "s1", by: "Producer", decision: "approved", at: "2026-03-02T10:00:00.000Z", fingerprint: "00ff",
    });
    expect(approval("budget", undefined, "Budget", "1", "  Kim Lee ", at)).not.toHaveProperty("refId");
    expect(approval("budget", undefined, "Budget", "1", "  Kim Lee ", at).by).toBe("Kim Lee");
  });
});
