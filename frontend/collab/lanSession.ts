// The two ends of one LAN session: the hub challenges, checks the answer against its device
// registry and then serves its replica; the device answers with its pairing and syncs with the hub.
import { deviceMac } from "../sync/boxes";
import type { DeviceRegistry, PairingCode } from "../sync/devices";
import type { WireMessage } from "../sync/messages";
import { hostPeerId, type Peer, type Replica } from "../sync/replica";
import type { Role } from "../sync/roles";
import { FrameCipher, decodeFrame, encodeFrame, frameLimit, handshakeFrameLimit, lanBaseLabel, lanSessionKey } from "./lanFrames";
import { serialQueue } from "./serialQueue";

export interface FrameSocket {
  /** Takes one frame; a promise it answers settles once the transport has taken the bytes. */
  send(bytes: Uint8Array): unknown;
  close(): void;
}

export interface LanSession {
  /** Takes the bytes of one received frame. */
  receive(bytes: Uint8Array): void;
  /** Ends the session (also the answer to the relay's close event); once only. */
  closed(): void;
  readonly isClosed: boolean;
  /** Why the session ended on its own, for diagnostics; never shown. */
  readonly closeReason: string | null;
}

export interface HostConnection extends LanSession {
  readonly deviceId: string | null;
  readonly role: Role | null;
}

export interface HostHandshakeOptions {
  connectionId: number;
  socket: FrameSocket;
  replica: Replica;
  registry: DeviceRegistry;
  onAuthenticated?: (deviceId: string, role: Role) => void;
}

export interface DeviceHandshakeOptions {
  socket: FrameSocket;
  replica: Replica;
  pairing: PairingCode;
}

export const anotherProject = "Pairing is for another project";

const noop = (): void => {};

const isHandshake = (message: WireMessage | null): boolean => !message || message.t === "challenge" || message.t === "auth";

/**
 * A replica peer whose messages are sealed in call order and leave in that order; nothing leaves
 * before `gate` settles or once the session has closed. `flushed` waits for the socket to take the
 * last message, which later messages do not.
 */
function sealedPeer(
  id: string,
  role: Role,
  cipher: FrameCipher,
  session: { readonly isClosed: boolean; fail(error: unknown): void; socket: FrameSocket },
  gate: Promise<void> = Promise.resolve(),
): Peer {
  let chain = gate;
  let left: Promise<unknown> = gate;
  return {
    id,
    role,
    send(message) {
      if (session.isClosed) return;
      const sealed = cipher.seal(message);
      sealed.catch(() => {});
      let taken: unknown;
      chain = chain
        .then(() => sealed)
        .then((bytes) => {
          if (!session.isClosed) taken = session.socket.send(bytes);
        })
        .catch((error) => session.fail(error));
      left = chain.then(() => taken);
    },
    flushed: () => left.then(noop, noop),
  };
}

/** Shared state of one session end: the queue, closing once and the reason. */
class SessionCore {
  isClosed = false;
  closeReason: string | null = null;
  readonly enqueue: (bytes: Uint8Array) => void;

  constructor(
    readonly socket: FrameSocket,
    handle: (bytes: Uint8Array) => Promise<void>,
    private readonly onClose: () => void,
  ) {
    this.enqueue = serialQueue<Uint8Array>(
      (bytes) => (this.isClosed ? undefined : handle(bytes)),
      (error) => this.fail(error),
    );
  }

  fail(error: unknown): void {
    if (this.isClosed) return;
    this.closeReason = error instanceof Error ? error.message : String(error);
    this.close();
  }

  close(): void {
    if (this.isClosed) return;
    this.isClosed = true;
    this.onClose();
    try {
      this.socket.close();
    } catch {
      // The relay may already have dropped the connection.
    }
  }
}

export function HostHandshake(options: HostHandshakeOptions): HostConnection {
  const { connectionId, socket, replica, registry, onAuthenticated } = options;
  const nonce = registry.challenge(connectionId);
  let cipher: FrameCipher | null = null;
  let peer: Peer | null = null;
  let deviceId: string | null = null;
  let role: Role | null = null;

  const core: SessionCore = new SessionCore(
    socket,
    async (bytes) => {
      if (!cipher) {
        if (bytes.length > handshakeFrameLimit) throw new Error("Handshake too large");
        const message = decodeFrame(bytes);
        if (!message || message.t !== "auth") throw new Error("Expected auth");
        const verified = await registry.verify(connectionId, message.deviceId, message.mac);
        const secret = registry.secretFor(message.deviceId);
        if (!verified || !secret) throw new Error("Not paired");
        const key = await lanSessionKey(secret, nonce);
        if (core.isClosed) return;
        cipher = new FrameCipher(key, lanBaseLabel(replica.projectId, message.deviceId), "to-device");
        deviceId = message.deviceId;
        role = verified;
        peer = sealedPeer(deviceId, role, cipher, core);
        onAuthenticated?.(deviceId, role);
        if (core.isClosed) return;
        replica.connect(peer);
        return;
      }
      if (bytes.length > frameLimit) throw new Error("Frame too large");
      const message = await cipher.open(bytes);
      if (isHandshake(message)) throw new Error("Bad frame");
      if (core.isClosed) return;
      await replica.receive(deviceId!, message);
    },
    () => {
      // Only this connection's own peer: a device that reconnected keeps its newer one.
      if (peer && deviceId) replica.disconnect(deviceId, peer);
    },
  );

  socket.send(encodeFrame({ t: "challenge", nonce }));

  return {
    receive: core.enqueue,
    closed: () => core.close(),
    get isClosed() {
      return core.isClosed;
    },
    get closeReason() {
      return core.closeReason;
    },
    get deviceId() {
      return deviceId;
    },
    get role() {
      return role;
    },
  };
}

export function DeviceHandshake(options: DeviceHandshakeOptions): LanSession {
  const { socket, replica, pairing } = options;
  if (pairing.projectId !== replica.projectId) throw new Error(anotherProject);
  let cipher: FrameCipher | null = null;
  let peer: Peer | null = null;
  // The relay passes only small frames until the hub trusts this connection: sealed sends wait
  // for the hub's first sealed frame, which it sends only after trusting.
  let openGate = (): void => {};
  const gate = new Promise<void>((resolve) => {
    openGate = resolve;
  });

  const core: SessionCore = new SessionCore(
    socket,
    async (bytes) => {
      if (!cipher) {
        if (bytes.length > handshakeFrameLimit) throw new Error("Handshake too large");
        const message = decodeFrame(bytes);
        if (!message || message.t !== "challenge") throw new Error("Expected challenge");
        const mac = await deviceMac(pairing.deviceSecret, message.nonce);
        const key = await lanSessionKey(pairing.deviceSecret, message.nonce);
        if (core.isClosed) return;
        socket.send(encodeFrame({ t: "auth", deviceId: pairing.deviceId, mac }));
        cipher = new FrameCipher(key, lanBaseLabel(pairing.projectId, pairing.deviceId), "to-hub");
        peer = sealedPeer(hostPeerId, "owner", cipher, core, gate);
        replica.connect(peer);
        return;
      }
      if (bytes.length > frameLimit) throw new Error("Frame too large");
      const message = await cipher.open(bytes);
      if (isHandshake(message)) throw new Error("Bad frame");
      openGate();
      if (core.isClosed) return;
      await replica.receive(hostPeerId, message);
    },
    () => {
      if (peer) replica.disconnect(hostPeerId, peer);
    },
  );

  return {
    receive: core.enqueue,
    closed: () => core.close(),
    get isClosed() {
      return core.isClosed;
    },
    get closeReason() {
      return core.closeReason;
    },
  };
}
