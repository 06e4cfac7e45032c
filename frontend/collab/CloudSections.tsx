// The cloud parts of People and devices: the project's cloud switch and invitations by link.
import { useState } from "react";
import { CloudDeviceUnreadable, SignInRequired, forgetUnreadableCloudDevice, unreadableCloudDevice } from "../sync/account";
import { AccountForm } from "./AccountForm";
import type { CloudClient } from "./cloudClient";
import { CloudAddressForm } from "./CloudAddressForm";
import { cloudSettings, cloudSyncOn, saveCloudSettings, setCloudSync, type CloudSettings } from "./cloudSettings";
import { platformWords } from "../model/platformWords";
import { CopyButton } from "./CopyButton";
import type { ProjectSync, CloudStatus } from "./projectSync";
import { roleChoices } from "./sharingTexts";
import { useAccount } from "./useAccount";

const statusLines: Record<CloudStatus, string> = {
  live: `On. Changes and cursors reach your co-writers anywhere within a moment, encrypted on this ${platformWords().computer} first.`,
  connecting: "Connecting…",
  offline: "Couldn't reach the cloud. Your work is saved here. Turn this off and on to try again; it also tries each time Framewick Studio opens.",
  off: "Turn on to write together from anywhere, not just the same Wi-Fi.",
};

/** A registration that cannot be read: what happened, and a button that registers this project again. */
export function UnreadableRegistration({ busy, onRegister }: { busy: boolean; onRegister: () => void }) {
  return (
    <div className="unreadable-registration" role="alert">
      <p className="warning">{unreadableCloudDevice}</p>
      <p className="hint">Registering again gives this project a new place in your cloud. People who joined it through the cloud need a new invite.</p>
      <button type="button" disabled={busy} onClick={onRegister}>
        Register again
      </button>
    </div>
  );
}

export function useCloudSettings(): [CloudSettings | null, (next: CloudSettings) => void] {
  const [settings, setSettings] = useState(() => cloudSettings());
  return [
    settings,
    (next) => {
      saveCloudSettings(next);
      setSettings(next);
    },
  ];
}

export function CloudSyncSwitch({
  sync,
  documentId,
  ownerName,
  settings,
  onSettings,
  client,
}: {
  sync: ProjectSync;
  documentId: string;
  ownerName: string;
  settings: CloudSettings | null;
  onSettings: (next: CloudSettings) => void;
  client: (address: string) => CloudClient;
}) {
  const { account, refresh } = useAccount(settings?.convexUrl ?? null);
  const [busy, setBusy] = useState(false);
  const [, redraw] = useState(0);
  const on = sync.cloudStatus !== "off" || cloudSyncOn(documentId);
  const unreadable = sync.cloudStatus === "offline" && sync.cloudFailure instanceof CloudDeviceUnreadable;
  const turn = async (turnOn: boolean, address: string) => {
    setBusy(true);
    setCloudSync(documentId, turnOn);
    await (turnOn ? sync.startCloud(address, ownerName) : sync.stopCloud()).catch(() => {});
    setBusy(false);
    redraw((n) => n + 1);
  };
  let body;
  if (!settings) body = <CloudAddressForm initial={null} onSave={onSettings} />;
  else if (account === undefined) body = <p>Loading…</p>;
  else if (!account && sync.cloudStatus === "off") body = <AccountForm cloudAddress={settings.convexUrl} account={null} client={client(settings.convexUrl)} onChange={refresh} />;
  else
    body = (
      <>
        {account && <AccountForm cloudAddress={settings.convexUrl} account={account} client={client(settings.convexUrl)} onChange={refresh} />}
        <label className="switch">
          <input
            type="checkbox"
            checked={on}
            disabled={busy}
            onChange={(e) => void turn(e.target.checked, settings.convexUrl)}
          />
          Live through the cloud
        </label>
        {unreadable ? (
          <UnreadableRegistration
            busy={busy}
            onRegister={() => void forgetUnreadableCloudDevice(sync.projectId).then(() => turn(true, settings.convexUrl), () => redraw((n) => n + 1))}
          />
        ) : (
          <p className="hint">{statusLines[sync.cloudStatus]}</p>
        )}
      </>
    );
  return (
    <section aria-label="Live through the cloud">
      <h3>Live through the cloud</h3>
      {body}
    </section>
  );
}

export function InviteByLink({ sync, projectName, inviter, settings }: { sync: ProjectSync; projectName: string; inviter: string; settings: CloudSettings }) {
  const [name, setName] = useState("");
  const [role, setRole] = useState<string>("writer");
  const [busy, setBusy] = useState(false);
  const [made, setMade] = useState<{ name: string; url: string; expiresAt: number } | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [unreadable, setUnreadable] = useState(false);
  const hint = roleChoices.find((c) => c.role === role)?.hint;
  const failed = "Couldn't make the invite. Check your connection and the cloud address.";
  /** Makes the invite; with `again`, a registration that cannot be read is replaced first. */
  const make = async (again = false) => {
    setBusy(true);
    setError(null);
    setUnreadable(false);
    try {
      if (again) await forgetUnreadableCloudDevice(sync.projectId);
      const invite = await sync.inviteByLink({ name, role, projectName, invitedBy: inviter, convexUrl: settings.convexUrl, webUrl: settings.readerUrl, days: 7 });
      setMade({ name: name.trim() || "Guest", ...invite });
      setName("");
    } catch (e) {
      if (e instanceof CloudDeviceUnreadable) setUnreadable(true);
      // not signed in is no connection problem: it says so
      else setError(e instanceof SignInRequired ? e.message : failed);
    }
    setBusy(false);
  };
  return (
    <section aria-label="Invite by link">
      <h3>Invite by link</h3>
      <p>They open it in any browser and set up a passkey (Face ID, Touch ID or their device PIN). They see only what their role allows.</p>
      <div className="row">
        <input aria-label="Their name" placeholder="Their name, e.g. Dana Park" maxLength={80} value={name} onChange={(e) => setName(e.target.value)} />
        <RoleSelect role={role} onRole={setRole} />
      </div>
      <p className="hint">{hint}</p>
      <button
        type="button"
        disabled={busy || !name.trim()}
        onClick={() => void make()}
      >
        {busy ? "Making…" : "Make invite link"}
      </button>
      {made && (
        <div className="made-link">
          <p>For {made.name}</p>
          <code>{made.url}</code>
          <CopyButton text={made.url} />
          <p className="hint">
            Works once, until {new Date(made.expiresAt).toLocaleDateString(undefined, { month: "short", day: "numeric" })}. Send it only to {made.name}: whoever opens it first gets
            in. Remove them below to cut them off.
          </p>
        </div>
      )}
      {unreadable && <UnreadableRegistration busy={busy} onRegister={() => void make(true)} />}
      {error && <p className="warning">{error}</p>}
    </section>
  );
}

/** The role a new person or device gets, with the choices' names. */
export function RoleSelect({ role, onRole }: { role: string; onRole: (role: string) => void }) {
  return (
    <label>
      Role
      <select value={role} onChange={(e) => onRole(e.target.value)}>
        {roleChoices.map((c) => (
          <option key={c.role} value={c.role}>
            {c.name}
          </option>
        ))}
      </select>
    </label>
  );
}
