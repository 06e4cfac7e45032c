import { expect, it } from "vitest";
import { cloudConnectSources } from "./connectSources";

it.each<[string | undefined, string[]]>([
  [undefined, []],
  ["", []],
  ["https://cloud.framewick.example/api", ["https://cloud.framewick.example", "wss://cloud.framewick.example"]],
  ["http://127.0.0.1:7431", ["http://127.0.0.1:7431", "ws://127.0.0.1:7431"]],
  ["http://localhost:7431", []],
  ["http://cloud.example.com", []],
  ["not an address", []],
])("connect sources of %j", (address, sources) => {
  expect(cloudConnectSources(address)).toEqual(sources);
});
