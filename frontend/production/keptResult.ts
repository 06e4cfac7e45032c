// A derived value worked out once per change of what it reads, shared by every caller.

/**
 * `make` wrapped so that it runs again only when one of the inputs `reads` picks from its arguments
 * is another value than at the last call; otherwise the last result is handed back.
 */
export function keptResult<A extends readonly unknown[], R>(make: (...args: A) => R, reads: (...args: A) => readonly unknown[]): (...args: A) => R {
  let last: { inputs: readonly unknown[]; result: R } | undefined;
  return (...args: A) => {
    const inputs = reads(...args);
    if (last && last.inputs.length === inputs.length && last.inputs.every((v, i) => v === inputs[i])) return last.result;
    const result = make(...args);
    last = { inputs, result };
    return result;
  };
}
