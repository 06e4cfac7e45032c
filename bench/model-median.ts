// Median wall time of a function, printed beside vitest's own table.

export function medianMs(run: () => unknown, times: number, warmup = 5): number {
  for (let i = 0; i < warmup; i++) run();
  const samples: number[] = [];
  for (let i = 0; i < times; i++) {
    const start = performance.now();
    run();
    samples.push(performance.now() - start);
  }
  samples.sort((a, b) => a - b);
  return samples[Math.floor(times / 2)];
}

/** The same for a function that answers later. */
export async function medianAsyncMs(run: () => Promise<unknown>, times: number, warmup = 2): Promise<number> {
  for (let i = 0; i < warmup; i++) await run();
  const samples: number[] = [];
  for (let i = 0; i < times; i++) {
    const start = performance.now();
    await run();
    samples.push(performance.now() - start);
  }
  samples.sort((a, b) => a - b);
  return samples[Math.floor(times / 2)];
}

export function report(label: string, ms: number, target: number): void {
  console.log(`${label}: median ${ms.toFixed(2)} ms (target under ${target} ms)`);
}

/** The value below which a share `p` of the values lie. */
export function percentile(values: readonly number[], p: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
}
