// The procedures that must finish before the window closes, such as a running import.
import { createContext, type ParentProps } from "solid-js";

/** Asks the work it guards to stop and returns once it has stopped; must not fail. */
export type AbortProcedure = () => Promise<void>;

/** Kept in the order of adding; pages add theirs when they mount and remove it when they unmount. */
export type ProcedureRegistry = Set<AbortProcedure>;

/** The page's one registry, also outside any provider. */
export const procedureRegistry: ProcedureRegistry = new Set();

export const ProcedureRegistryContext = createContext<ProcedureRegistry>(procedureRegistry);

export function ProcedureRegistryProvider(props: ParentProps) {
  return <ProcedureRegistryContext.Provider value={procedureRegistry}>{props.children}</ProcedureRegistryContext.Provider>;
}
