// Runs an asynchronous handler on one input at a time, in arrival order; a failure goes to the
// callback and the queue carries on.
export function serialQueue<T>(handler: (input: T) => Promise<void> | void, onFailure: (error: unknown) => void): (input: T) => void {
  let tail: Promise<void> = Promise.resolve();
  return (input: T) => {
    tail = tail.then(() => handler(input)).catch(onFailure);
  };
}
