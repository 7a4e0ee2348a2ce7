// The current language and its dictionary: language files in the resource folder "lang", one per locale.
import type { JsonValue } from "../host";
import { FileUtil } from "./file-util";
import { Log } from "./log";
import { PlatformUtil } from "./platform-util";
import { Util } from "./util";

export type DictionarySection = "General" | "Config" | "Menu" | "Report" | "Summary" | "Table";

/** A parsed language file: section, then English text, to translation. Anything else is ignored. */
export type Dictionary = JsonValue;

export interface LocaleEntry {
  locale: string;
  name: string;
}

/** The translation of the text in that section of the dictionary, else the text itself. */
export function translate(dict: Dictionary | undefined, text: string, section: DictionarySection): string {
  const translation = Util.tryGet(Util.tryGet(dict, section), text);
  return Util.isString(translation) ? translation : text;
}

let instance: LocaleDictionary | undefined;

export class LocaleDictionary {
  static readonly BASE_LOCALE = "en";
  static readonly BASE_LOCALE_NAME = "English";
  static readonly DICT_DIR = "lang";
  static readonly DICT_FILE_EXT = ".json";

  static obj(): LocaleDictionary {
    instance ??= new LocaleDictionary();
    return instance;
  }

  /** "en", a listed locale with its dictionary, or "" for none chosen. */
  private _locale: string = LocaleDictionary.BASE_LOCALE;
  private readonly _dicts = new Map<string, Dictionary>();

  dict(): Dictionary | undefined {
    return this._dicts.get(this._locale);
  }

  getLocale(): string {
    return this._locale;
  }

  /** The locale set: "en", the requested one, one of the web view's, or "" when none has a language file. */
  async setLocale(requested: string): Promise<string> {
    if (requested === LocaleDictionary.BASE_LOCALE) {
      this._locale = requested;
      return requested;
    }
    if (requested !== "" && requested === this._locale) return requested;
    const listed = await this.enumerateLangResources();
    await Log.i(`[setLocale] ${listed.length} locales`);
    if (requested !== "" && listed.includes(requested) && (await this.isSet(requested))) {
      await Log.i(`[setLocale] loaded and set locale parameter ${requested}`);
      return requested;
    }
    for (const candidate of PlatformUtil.enumerateBrowserPrimaryLocaleCandidates()) {
      if (listed.includes(candidate) && (await this.isSet(candidate))) {
        await Log.i(`[setLocale] loaded and set locale ${candidate} from browser locales`);
        return candidate;
      }
    }
    await Log.i("[setLocale] initialized because no locale found.");
    this._locale = "";
    return "";
  }

  private async isSet(locale: string): Promise<boolean> {
    return (await this.trySetLocale(locale)).error === undefined;
  }

  t(text: string, section: DictionarySection): string {
    if (this._locale === LocaleDictionary.BASE_LOCALE || this._locale === "") return text;
    return translate(this.dict(), text, section);
  }

  /** English first, then every language file that names its language; every call reads the files again. */
  async enumerateLocales(): Promise<LocaleEntry[]> {
    const entries: LocaleEntry[] = [{ locale: LocaleDictionary.BASE_LOCALE, name: LocaleDictionary.BASE_LOCALE_NAME }];
    for (const locale of await this.enumerateLangResources()) {
      const { dict } = await this.tryLoadLocaleResource(locale);
      const name = Util.tryGet(Util.tryGet(dict, "General"), LocaleDictionary.BASE_LOCALE_NAME);
      if (Util.isString(name)) entries.push({ locale, name });
    }
    return entries;
  }

  /** The locales with a file in "lang", in the host's order; none when the folder cannot be listed. */
  async enumerateLangResources(): Promise<string[]> {
    const listing = await FileUtil.enumerateResources(LocaleDictionary.DICT_DIR);
    if (listing.error !== undefined) {
      await Log.w(`[enumerateLangResources] Error in resource enumeration : ${listing.error}`);
      return [];
    }
    const ext = LocaleDictionary.DICT_FILE_EXT;
    return (listing.resources ?? []).filter((name) => name.endsWith(ext)).map((name) => name.slice(0, -ext.length));
  }

  async trySetLocale(locale: string): Promise<{ locale?: string; error?: string }> {
    const loaded = await this.tryLoadLocaleResource(locale);
    if (loaded.error !== undefined) return { error: loaded.error };
    if (loaded.dict === null) return { error: `[trySetLocale] Resource [${locale}] was empty.` };
    this._dicts.set(locale, loaded.dict!);
    this._locale = locale;
    return { locale };
  }

  async tryLoadLocaleResource(locale: string): Promise<{ dict?: Dictionary; error?: string }> {
    const path = `${LocaleDictionary.DICT_DIR}/${locale}${LocaleDictionary.DICT_FILE_EXT}`;
    const loaded = await FileUtil.tryLoadTextResource(path);
    if (loaded.error !== undefined) {
      await Log.w(`[tryLoadLocaleResource] Error in loading resource [${locale}] : ${loaded.error}`);
      return { error: loaded.error };
    }
    if (!loaded.text) return { error: `[tryLoadLocaleResource] resource[${locale}] not found` };
    try {
      return { dict: JSON.parse(loaded.text) };
    } catch (error) {
      const text = Util.errorInfo(error);
      await Log.w(`[tryLoadLocaleResource] Error in parsing resource[${locale}] : ${text}`);
      return { error: text };
    }
  }
}
