// The user's own cloud and reader addresses, offered only when the build carries none.
import { useId, useState } from "react";
import { validCloudUrl, validReaderUrl, type CloudSettings } from "./cloudSettings";
import { blockedCloudReason, pageConnectRule } from "./connectSources";

export interface CloudAddressFormProps {
  initial: CloudSettings | null;
  onSave: (settings: CloudSettings) => void;
}

const notSecure = "Use an https address; plain http works only for 127.0.0.1 or localhost.";

/** Text that is a whole http address (one that is refused only for its scheme). */
const plainHttp = (text: string): boolean => {
  try {
    const url = new URL(text.trim());
    return url.protocol === "http:" && url.hostname !== "";
  } catch {
    return false;
  }
};

export function CloudAddressForm({ initial, onSave }: CloudAddressFormProps) {
  const [cloud, setCloud] = useState(initial?.convexUrl ?? "");
  const [reader, setReader] = useState(initial?.readerUrl ?? "");
  const [{ rule, page }] = useState(pageConnectRule);
  const reasonId = useId();
  const convexUrl = validCloudUrl(cloud);
  const readerUrl = validReaderUrl(reader);
  // An address the page's connection rule keeps out could never be reached: refused here, with why.
  const blocked = convexUrl ? blockedCloudReason(convexUrl, rule, page) : plainHttp(cloud) ? notSecure : null;
  return (
    <form
      className="cloud-address-form"
      onSubmit={(e) => {
        e.preventDefault();
        if (convexUrl && readerUrl && !blocked) onSave({ convexUrl, readerUrl });
      }}
    >
      <p>Share links live in your Framewick Studio cloud. Paste your cloud address and the address where the reader page is hosted.</p>
      <label>
        Cloud address
        <input
          type="url"
          value={cloud}
          placeholder="https://your-cloud.example.com"
          aria-invalid={blocked ? true : undefined}
          aria-describedby={blocked ? reasonId : undefined}
          onChange={(e) => setCloud(e.target.value)}
        />
      </label>
      {blocked && (
        <p className="warning" id={reasonId}>
          {blocked}
        </p>
      )}
      <label>
        Reader address
        <input type="url" value={reader} placeholder="https://read.example.com/reader" onChange={(e) => setReader(e.target.value)} />
      </label>
      <div className="form-buttons">
        <button type="submit" disabled={!convexUrl || !readerUrl || !!blocked}>
          Save
        </button>
      </div>
    </form>
  );
}
