// People and devices: the cloud switch, invitations, the LAN hub with pairing, the paired devices
// and joining another Mac's script.
import { useEffect, useState } from "react";
import { isNativeApp } from "../app/native";
import { platformWords } from "../model/platformWords";
import type { PairingCode } from "../sync/devices";
import { CloudSyncSwitch, InviteByLink, RoleSelect, useCloudSettings } from "./CloudSections";
import type { CloudClient } from "./cloudClient";
import { Popover } from "../ui/Popover";
import type { CoWriterSession } from "./coWriterSession";
import { CopyButton } from "./CopyButton";
import type { ProjectSync } from "./projectSync";
import { QrCode } from "./QrCode";
import { pairingHelp, roleChoices, roleName } from "./sharingTexts";

const here = platformWords();

export interface PeopleAndDevicesProps {
  sync: ProjectSync;
  documentId: string;
  projectName: string;
  onClose: () => void;
  session: CoWriterSession | null;
  onJoin: (text: string) => Promise<void>;
  onLeave: () => Promise<void>;
  displayName: string;
  namePlaceholder: string;
  onName: (name: string) => void;
  client: (address: string) => CloudClient;
}

const sessionStatus = { connected: "connected", connecting: "connecting…", offline: "not on the same Wi-Fi right now" } as const;
const actionFailed = `That didn't work. Check that this ${here.computer} is on the same Wi-Fi as the phone.`;

export function PeopleAndDevices(props: PeopleAndDevicesProps) {
  const { sync, documentId, projectName, session } = props;
  const [settings, onSettings] = useCloudSettings();
  const [, redraw] = useState(0);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [deviceName, setDeviceName] = useState("");
  const [role, setRole] = useState<string>("crew");
  const [code, setCode] = useState<PairingCode | null>(null);
  const [pasted, setPasted] = useState("");
  const native = isNativeApp();
  const name = props.displayName.trim() || props.namePlaceholder;

  useEffect(() => {
    const timer = setInterval(() => redraw((n) => n + 1), 2_000);
    return () => clearInterval(timer);
  }, []);

  const act = async (work: () => Promise<void>) => {
    setBusy(true);
    setError(null);
    try {
      await work();
    } catch (e) {
      setError(e instanceof Error && e.message ? e.message : actionFailed);
    }
    setBusy(false);
  };

  const hint = roleChoices.find((c) => c.role === role)?.hint;
  const hubLine = sync.running
    ? `This ${here.computer} is the hub${sync.address && sync.port ? ` at ${sync.address}:${sync.port}` : ""}. Paired devices on the same Wi-Fi sync instantly, no internet needed.`
    : `Turn on to let paired phones and tablets sync with this ${here.computer} over Wi-Fi.`;
  const devices = sync.devices;

  return (
    <Popover title="People and devices" onClose={props.onClose} wide className="collab-panel">
      <CloudSyncSwitch sync={sync} documentId={documentId} ownerName={name} settings={settings} onSettings={onSettings} client={props.client} />
      {settings && <InviteByLink sync={sync} projectName={projectName} inviter={name} settings={settings} />}
      {!native ? (
        <p className="hint">On-set sync over Wi-Fi runs in the Framewick Studio {here.desktopApp}. Open this project there to pair a phone or tablet.</p>
      ) : (
        <>
          <section aria-label="On-set sync">
            <h3>On-set sync</h3>
            <label className="switch">
              <input type="checkbox" checked={sync.running} disabled={busy} onChange={() => void act(() => (sync.running ? sync.stop() : sync.start()))} />
              On-set sync
            </label>
            <p className="hint">{hubLine}</p>
          </section>
          <section aria-label="Pair a new device">
            <h3>Pair a new device</h3>
            <div className="row">
              <input aria-label="Device name" placeholder="Name, e.g. Dana's iPhone" maxLength={80} value={deviceName} onChange={(e) => setDeviceName(e.target.value)} />
              <RoleSelect role={role} onRole={setRole} />
            </div>
            <p className="hint">{hint}</p>
            <button
              type="button"
              disabled={busy}
              onClick={() =>
                void act(async () => {
                  setCode(await sync.pair(deviceName, role, projectName, { cloud: sync.cloudStatus === "live" }));
                  setDeviceName("");
                })
              }
            >
              Show pairing code
            </button>
            {code && (
              <div className="pairing-code">
                <QrCode text={JSON.stringify(code)} label="Pairing code to scan" />
                <p className="hint">{pairingHelp}</p>
                <textarea readOnly aria-label="Pairing code" value={JSON.stringify(code)} rows={3} />
                <CopyButton text={JSON.stringify(code)} label={`Copy code for another ${here.computer}`} done={`Copied. Paste it on the other ${here.computer}.`} failed="Couldn't copy. Scan the code instead." />
              </div>
            )}
          </section>
          <section aria-label="Paired">
            <h3>Paired</h3>
            {devices.length === 0 ? (
              <p>No devices yet.</p>
            ) : (
              <ul className="devices">
                {devices.map((d) => (
                  <li key={d.deviceId}>
                    <span className={d.connected ? "dot lit" : "dot"} title={d.connected ? "Connected" : "Not connected"} />
                    {d.name} · {roleName(d.role)}
                    <button type="button" title="Disconnect it now and refuse it from now on" onClick={() => void act(() => sync.remove(d.deviceId))}>
                      Remove
                    </button>
                  </li>
                ))}
              </ul>
            )}
          </section>
          <section aria-label="Write together">
            <h3>Write together</h3>
            <label>
              Your name, shown beside your cursor
              <input maxLength={60} placeholder={props.namePlaceholder} value={props.displayName} onChange={(e) => props.onName(e.target.value)} />
            </label>
            {session ? (
              <p>
                <span className={session.status === "connected" ? "dot lit" : "dot"} /> Writing in <strong>{session.projectName}</strong> · {sessionStatus[session.status]}{" "}
                <button type="button" onClick={() => void act(props.onLeave)}>
                  Leave
                </button>
              </p>
            ) : (
              <>
                <p className="hint">
                  To co-write on someone else's {here.computer}, ask them to make a Writer code here and copy it to you. Paste it below. Their script opens here, and you see each other's cursors.
                  Anything they change shows in red until you've looked at it.
                </p>
                <textarea aria-label="Co-writer's code" placeholder="Paste a co-writer's code" value={pasted} onChange={(e) => setPasted(e.target.value)} rows={3} />
                <button
                  type="button"
                  disabled={busy || !pasted.trim()}
                  onClick={() =>
                    void act(async () => {
                      await props.onJoin(pasted);
                      setPasted("");
                    })
                  }
                >
                  Join
                </button>
              </>
            )}
          </section>
        </>
      )}
      {error && <p className="warning">{error}</p>}
    </Popover>
  );
}
