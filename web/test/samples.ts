// The shared sample report files; tests copy them, never change them.
import { resolve } from "node:path";

// Vitest runs in web/; the samples lie beside the project's worktrees.
export const SAMPLES = process.env.VARDEKO_SAMPLES ?? resolve(process.cwd(), "../../shared/samples");
