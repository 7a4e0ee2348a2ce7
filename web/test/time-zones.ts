// Runs a suite once per time zone; Node takes a new TZ at once, so the zone is set for each run.
import { afterAll, beforeAll, describe } from "vitest";

/** UTC, a zone with daylight-saving time, and one 13 hours ahead of UTC. */
export const TIME_ZONES = ["UTC", "America/New_York", "Pacific/Tongatapu"];

export function describeInTimeZones(name: string, suite: (zone: string) => void, zones = TIME_ZONES): void {
  describe.each(zones)(`${name} (TZ=%s)`, (zone) => {
    const saved = process.env.TZ;
    beforeAll(() => {
      process.env.TZ = zone;
    });
    afterAll(() => {
      if (saved === undefined) delete process.env.TZ;
      else process.env.TZ = saved;
    });
    suite(zone);
  });
}
