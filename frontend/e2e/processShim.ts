// React reads process.env.NODE_ENV, which a page of tests lacks; its components are built for development.
Object.assign(globalThis, { process: { env: { NODE_ENV: "development" } } });
