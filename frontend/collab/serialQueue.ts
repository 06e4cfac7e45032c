// Runs an asynchronous handler on one input at a time, in arrival order; a failure goes to the
// callback and the queue carries on.
export function serialQueue<T>(handler: (input: T) => Promise<void> | void, onFailure: (error: unknown) => void): (input: T) => void {
  let tail: Promise<void> = Promise.resolve();
  return (input: T) => {
    tail = tail.then(() => handler(input)).catch(onFailure);
  };
}

/** Runs each piece of asynchronous work after every earlier one has settled; each call answers its own work. */
export function serialRunner(): <T>(work: () => Promise<T>) => Promise<T> {
  let tail: Promise<unknown> = Promise.resolve();
  return <T>(work: () => Promise<T>): Promise<T> => {
    const run = tail.then(work);
    tail = run.catch(() => {});
    return run;
  };
}
