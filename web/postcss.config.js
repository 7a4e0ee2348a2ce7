import { fileURLToPath } from "node:url";

export default {
  plugins: {
    // Named by path so the build works whatever folder it is started from.
    tailwindcss: { config: fileURLToPath(new URL("./tailwind.config.ts", import.meta.url)) },
    autoprefixer: {},
  },
};
