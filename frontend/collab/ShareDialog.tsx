// "Share a read-only link": makes and manages the share links of the open script.
import { useCallback, useEffect, useMemo, useState } from "react";
import type { ScriptDocument } from "../model/document";
import { platformWords } from "../model/platformWords";
import { CloudDeviceUnreadable } from "../sync/account";
import { AccountForm } from "./AccountForm";
import { UnreadableRegistration, useCloudSettings } from "./CloudSections";
import type { CloudClient } from "./cloudClient";
import { CloudAddressForm } from "./CloudAddressForm";
import { cloudConfigurable } from "./cloudSettings";
import { Popover } from "../ui/Popover";
import { CopyButton } from "./CopyButton";
import type { Printable } from "./links";
import { ShareLinks, type ListedShareLink, type SavedShareLink } from "./shareLinks";
import { makeLinkLabel, recipientList, shareDurations, shareFailure, shareStatusText } from "./sharingTexts";
import { useAccount } from "./useAccount";

const here = platformWords();

export interface ShareDialogProps {
  doc: ScriptDocument;
  onClose: () => void;
  client: (address: string) => CloudClient;
  /** The production PDFs' printable script. */
  printable: Printable;
}

const listFailed = "Couldn't reach your Framewick Studio cloud. Check the address and your connection.";
const anyone = "Anyone with the link";

export function ShareDialog({ doc, onClose, client, printable }: ShareDialogProps) {
  const [settings, saveSettings] = useCloudSettings();
  const [editing, setEditing] = useState(false);
  const { account, refresh } = useAccount(settings?.convexUrl ?? null);
  const configurable = cloudConfigurable();
  const links = useMemo(
    () => (settings && account ? new ShareLinks(settings, doc.id, client(settings.convexUrl), printable) : null),
    [settings, account, doc.id, client, printable],
  );
  const [names, setNames] = useState("");
  const [password, setPassword] = useState("");
  const [days, setDays] = useState(30);
  const [allowPdf, setAllowPdf] = useState(false);
  const [busy, setBusy] = useState(false);
  const [made, setMade] = useState<SavedShareLink[]>([]);
  const [listed, setListed] = useState<ListedShareLink[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [unreadable, setUnreadable] = useState(false);

  const relist = useCallback(() => {
    if (!links) return;
    links.list().then(setListed, (e: unknown) => (e instanceof CloudDeviceUnreadable ? setUnreadable(true) : setError(listFailed)));
  }, [links]);
  useEffect(relist, [relist]);

  const settingsButton = configurable && (
    <button type="button" onClick={() => setEditing(true)}>
      Cloud settings
    </button>
  );

  const run = async (work: () => Promise<void>) => {
    setBusy(true);
    setError(null);
    setUnreadable(false);
    try {
      await work();
    } catch (e) {
      if (e instanceof CloudDeviceUnreadable) setUnreadable(true);
      else setError(shareFailure(e));
    }
    setBusy(false);
  };

  let body;
  if (!settings || editing) {
    body = (
      <CloudAddressForm
        initial={settings}
        onSave={(next) => {
          saveSettings(next);
          setEditing(false);
        }}
      />
    );
  } else if (account === undefined) {
    body = <p>Loading…</p>;
  } else if (!account) {
    body = (
      <>
        <AccountForm cloudAddress={settings.convexUrl} account={null} client={client(settings.convexUrl)} onChange={refresh} />
        {settingsButton}
      </>
    );
  } else {
    const count = recipientList(names).length;
    body = (
      <>
        <section aria-label="New links">
          <p>
            Readers see the printed pages in their browser and can't change anything. The script is locked with a key that exists only in the link, so the cloud can't read it. Notes,
            synopses and outline sections stay on this {here.computer}.
          </p>
          <label>
            Who is it for? One link per name, with their name across each page.
            <textarea maxLength={600} rows={2} placeholder="e.g. Jo Park, Sam at Northlight" value={names} onChange={(e) => setNames(e.target.value)} />
          </label>
          <label>
            Password (optional)
            <input type="text" placeholder="Send it separately" value={password} onChange={(e) => setPassword(e.target.value)} />
          </label>
          <label>
            Works for
            <select value={days} onChange={(e) => setDays(Number(e.target.value))}>
              {shareDurations.map((d) => (
                <option key={d.days} value={d.days}>
                  {d.label}
                </option>
              ))}
            </select>
          </label>
          <label className="switch">
            <input type="checkbox" checked={allowPdf} onChange={(e) => setAllowPdf(e.target.checked)} />
            Allow PDF download
          </label>
          <p className="hint">Off means they read it in the browser only. The PDF carries the same name watermark.</p>
          <button
            type="button"
            disabled={busy}
            onClick={() =>
              void run(async () => {
                const fresh = await links!.create(doc, { recipients: recipientList(names).join(","), password, days, allowPdf });
                setMade(fresh);
                setNames("");
                setPassword("");
                relist();
              })
            }
          >
            {makeLinkLabel(busy, count)}
          </button>
          {made.length > 0 && (
            <ul className="made-links">
              {made.map((link) => (
                <li key={link.shareId}>
                  <strong>{link.recipient || anyone}</strong> <code>{link.url}</code> <CopyButton text={link.url} />
                </li>
              ))}
            </ul>
          )}
          {made.some((l) => l.hasPassword) && <p className="hint">Send the password another way than the link, like a text message.</p>}
        </section>
        <section aria-label={`Links from this ${here.computer}`}>
          <h3>Links from this {here.computer}</h3>
          {listed === null ? (
            <p>Loading…</p>
          ) : listed.length === 0 ? (
            <p>None yet.</p>
          ) : (
            <ul className="share-links">
              {listed.map((link) => (
                <li key={link.shareId}>
                  <span className={link.active ? "dot lit" : "dot"} />
                  {link.recipient || anyone}
                  {link.hasPassword && " · password"}
                  {link.allowPdf && " · PDF"} <span className="hint">{shareStatusText(link)}</span>
                  {link.active && (
                    <>
                      <CopyButton text={link.url} />
                      <button type="button" title="The link stops working right away" onClick={() => void run(async () => (await links!.revoke(link.shareId), relist()))}>
                        Turn off
                      </button>
                    </>
                  )}
                </li>
              ))}
            </ul>
          )}
          {listed?.some((l) => !l.active) && (
            <button type="button" onClick={() => void run(async () => (await links!.tidy(listed), relist()))}>
              Clear old links
            </button>
          )}
          {settingsButton}
        </section>
      </>
    );
  }

  return (
    <Popover title="Share a read-only link" onClose={onClose} wide className="collab-panel">
      {body}
      {unreadable && links && <UnreadableRegistration busy={busy} onRegister={() => void run(async () => (await links.registerAgain(), relist()))} />}
      {error && <p className="warning">{error}</p>}
    </Popover>
  );
}
