// Sign in, sign up or sign out of the account of one cloud address.
import { useState, type FormEvent } from "react";
import type { AccountSession } from "../sync/account";
import { platformWords } from "../model/platformWords";
import { signOutAccount, submitAccount, type AccountMode } from "./accountSignIn";
import type { CloudClient } from "./cloudClient";

const here = platformWords();

export interface AccountFormProps {
  cloudAddress: string;
  account: AccountSession | null;
  client: CloudClient;
  onChange: () => void;
}

export function AccountForm({ cloudAddress, account, client, onChange }: AccountFormProps) {
  const [mode, setMode] = useState<AccountMode>("signIn");
  const [name, setName] = useState("");
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  if (account) {
    return (
      <div className="account-form signed-in">
        <span>
          Signed in as <strong>{account.name}</strong> ({account.email})
        </span>
        <button type="button" onClick={() => void signOutAccount(client, cloudAddress, account.token).then(onChange)}>
          Sign out
        </button>
      </div>
    );
  }

  const signUp = mode === "signUp";
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    setBusy(true);
    setError(null);
    const problem = await submitAccount(client, cloudAddress, mode, { name, email, password });
    setBusy(false);
    if (problem) {
      setError(problem);
      return;
    }
    setPassword("");
    onChange();
  };

  return (
    <form className="account-form" onSubmit={(e) => void submit(e)}>
      <p>
        {signUp
          ? `Create your Framewick Studio account. Your password stays on this ${here.computer}; only a key made from it is sent.`
          : "Sign in to your Framewick Studio account to use the cloud."}
      </p>
      {signUp && (
        <label>
          Your name
          <input type="text" value={name} maxLength={80} autoComplete="name" onChange={(e) => setName(e.target.value)} />
        </label>
      )}
      <label>
        Email
        <input type="email" required value={email} autoComplete="email" onChange={(e) => setEmail(e.target.value)} />
      </label>
      <label>
        {signUp ? "Password (at least 10 characters)" : "Password"}
        <input
          type="password"
          required
          minLength={signUp ? 10 : 1}
          value={password}
          autoComplete={signUp ? "new-password" : "current-password"}
          onChange={(e) => setPassword(e.target.value)}
        />
      </label>
      <div className="form-buttons">
        <button type="submit" disabled={busy || !email || !password}>
          {busy ? "One moment…" : signUp ? "Create account" : "Sign in"}
        </button>
        <button
          type="button"
          onClick={() => {
            setMode(signUp ? "signIn" : "signUp");
            setError(null);
          }}
        >
          {signUp ? "I have an account" : "Create an account"}
        </button>
      </div>
      {error && (
        <p className="warning" role="alert">
          {error}
        </p>
      )}
    </form>
  );
}
