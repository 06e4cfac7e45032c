// What the account form does on submit and sign-out, apart from the form itself.
import { clearAccountSession, loadAccountSession, saveAccountSession } from "../sync/account";
import type { CloudClient } from "./cloudClient";
import { accountApi } from "./cloudFunctions";

export type AccountMode = "signIn" | "signUp";

export interface AccountFields {
  name: string;
  email: string;
  password: string;
}

export const signInRefusals: Readonly<Record<string, string>> = {
  locked: "Too many tries. Wait fifteen minutes, then try again.",
  disabled: "This account has been switched off. Ask the person who invited you.",
};
export const wrongPassword = "That email and password don't match.";
export const signUpFailed = "Couldn't create the account. It may already exist, or sign-ups may be closed on this cloud.";
export const signInUnreachable = "Couldn't reach your Framewick Studio cloud. Check your connection.";

const cleanEmail = (email: string) => email.trim().toLowerCase();

/** Null when signed in and stored; otherwise the sentence to show. */
export async function submitAccount(client: CloudClient, cloudAddress: string, mode: AccountMode, fields: AccountFields): Promise<string | null> {
  try {
    if (mode === "signUp") {
      const { token, expiresAt } = await accountApi.signUp(client, fields.email, fields.name, fields.password);
      const name = fields.name.trim() || fields.email;
      await saveAccountSession(cloudAddress, { token, expiresAt, email: cleanEmail(fields.email), name });
      return null;
    }
    const stored = await loadAccountSession(cloudAddress).catch(() => null);
    const known = stored && stored.email === cleanEmail(fields.email) ? stored.token : undefined;
    const answer = await accountApi.signIn(client, fields.email, fields.password, known);
    if ("error" in answer) return signInRefusals[answer.error] ?? wrongPassword;
    const me = await accountApi.me(client, answer.token);
    await saveAccountSession(cloudAddress, {
      token: answer.token,
      expiresAt: answer.expiresAt,
      email: me?.email ?? fields.email,
      name: me?.name ?? fields.email,
    });
    return null;
  } catch (error) {
    const message = error instanceof Error ? error.message : "";
    if (message.includes("characters")) return message;
    return mode === "signUp" ? signUpFailed : signInUnreachable;
  }
}

export async function signOutAccount(client: CloudClient, cloudAddress: string, sessionToken: string): Promise<void> {
  await accountApi.signOut(client, sessionToken).catch(() => {});
  await clearAccountSession(cloudAddress);
}
