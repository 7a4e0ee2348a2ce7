// The page's one handle on the host's settings store. Failures are logged and never reach the caller.
import { HostStore, type JsonValue } from "../host";
import { Log } from "./log";

const STORAGE_PATH = "vardeko.dat";

class SettingsStorage {
  // Opened at the first use; a failed open is kept, so every later call fails the same way.
  private _rid?: Promise<number>;

  private rid(): Promise<number> {
    this._rid ??= HostStore.open(STORAGE_PATH);
    return this._rid;
  }

  /** The stored value, or undefined when the key is missing or the store fails. */
  async getValue(key: string): Promise<JsonValue | undefined> {
    try {
      return await HostStore.get(await this.rid(), key);
    } catch (error) {
      await Log.d(`[storage.getValue] error:[${String(error)}]`);
      return undefined;
    }
  }

  /** Sets the value and writes the whole store to its file; whether both were done. */
  async saveValue(key: string, value: JsonValue): Promise<boolean> {
    try {
      const rid = await this.rid();
      await HostStore.set(rid, key, value);
      await HostStore.save(rid);
      return true;
    } catch (error) {
      await Log.w(`[storage.saveValue] error:[${String(error)}]`);
      return false;
    }
  }
}

let instance: SettingsStorage | undefined;

export const storage = {
  STORAGE_PATH,
  obj: (): SettingsStorage => (instance ??= new SettingsStorage()),
};
