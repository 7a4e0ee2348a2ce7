// The part of the x11 package's client that the tests use; the package ships no types.
declare module "x11" {
  namespace x11 {
    interface XClient {
      InternAtom(onlyIfExists: boolean, name: string, done: (error: Error | null, atom: number) => void): void;
      SendEvent(destination: number, propagate: boolean, eventMask: number, event: Buffer): void;
      sync(): Promise<void>;
      close(done: () => void): void;
      on(event: "error", listener: (error: Error) => void): void;
      GetImage(
        format: number,
        drawable: number,
        x: number,
        y: number,
        width: number,
        height: number,
        planeMask: number,
        done: (error: Error | null, image: Image) => void,
      ): void;
    }
    interface Image {
      depth: number;
      data: Buffer;
    }
    interface Display {
      client: XClient;
      screen: { root: number }[];
    }
    function createClient(done: (error: Error | null, display: Display) => void): void;
  }
  export default x11;
}
