// The user's own cloud and reader addresses, offered only when the build carries none.
import { useState } from "react";
import { validCloudUrl, validReaderUrl, type CloudSettings } from "./cloudSettings";

export interface CloudAddressFormProps {
  initial: CloudSettings | null;
  onSave: (settings: CloudSettings) => void;
}

export function CloudAddressForm({ initial, onSave }: CloudAddressFormProps) {
  const [cloud, setCloud] = useState(initial?.convexUrl ?? "");
  const [reader, setReader] = useState(initial?.readerUrl ?? "");
  const convexUrl = validCloudUrl(cloud);
  const readerUrl = validReaderUrl(reader);
  return (
    <form
      className="cloud-address-form"
      onSubmit={(e) => {
        e.preventDefault();
        if (convexUrl && readerUrl) onSave({ convexUrl, readerUrl });
      }}
    >
      <p>Share links live in your Framewick Studio cloud. Paste your cloud address and the address where the reader page is hosted.</p>
      <label>
        Cloud address
        <input type="url" value={cloud} placeholder="https://your-cloud.example.com" onChange={(e) => setCloud(e.target.value)} />
      </label>
      <label>
        Reader address
        <input type="url" value={reader} placeholder="https://read.example.com/reader" onChange={(e) => setReader(e.target.value)} />
      </label>
      <div className="form-buttons">
        <button type="submit" disabled={!convexUrl || !readerUrl}>
          Save
        </button>
      </div>
    </form>
  );
}
