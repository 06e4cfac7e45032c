export interface PolicyConfig {
  security: { addresses: Record<string, string | string[]> & { downloadLocations: string[] }; grants: string };
}
export function policyHalves(config: PolicyConfig, options?: { extraConnect?: string[] }): { head: string; tail: string };
export function policyText(config: PolicyConfig, options?: { scriptSources?: string[]; extraConnect?: string[] }): string;
export function loadGrants(
  configPath: string,
  config: PolicyConfig,
): { file: string; window: string; granted: string[]; scopes: Record<string, string> };
export const connectSourcesFile: string;
export function readConnectSources(dist: string): string[];
