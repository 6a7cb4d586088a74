// A canvas encoded as a JPEG file away from the window's scripts. WebKitGTK (the desktop program's web view)
// encodes inside `canvas.toBlob` itself, on the window's thread: for a whole day sheet at scale 2 that held the
// window for 75-140 ms. Here a worker draws a copy of the pixels on its own canvas and encodes it there with the
// same encoder and quality, so the file is the same. Where a worker cannot (no OffscreenCanvas, a worker that
// fails to start), the canvas encodes itself as before.

const ENCODER_SOURCE = `
self.onmessage = async (event) => {
  const { picture, type, quality } = event.data;
  try {
    const canvas = new OffscreenCanvas(picture.width, picture.height);
    canvas.getContext('2d').drawImage(picture, 0, 0);
    picture.close();
    const blob = await canvas.convertToBlob({ type, quality });
    const bytes = await blob.arrayBuffer();
    self.postMessage({ bytes }, [bytes]);
  } catch (error) {
    self.postMessage({ error: String(error) });
  }
};`;

let encoderAddress: string | null = null;

function canEncodeOffThread(): boolean {
  return typeof Worker === 'function' && typeof OffscreenCanvas === 'function' && typeof createImageBitmap === 'function' && typeof URL.createObjectURL === 'function';
}

function encodeInWorker(canvas: HTMLCanvasElement, quality: number): Promise<Uint8Array> {
  return createImageBitmap(canvas).then(
    (picture) =>
      new Promise<Uint8Array>((resolve, reject) => {
        encoderAddress ??= URL.createObjectURL(new Blob([ENCODER_SOURCE], { type: 'text/javascript' }));
        const worker = new Worker(encoderAddress);
        const done = () => worker.terminate();
        worker.onmessage = (event: MessageEvent<{ bytes?: ArrayBuffer; error?: string }>) => {
          done();
          if (event.data.bytes) resolve(new Uint8Array(event.data.bytes));
          else reject(new Error(event.data.error ?? 'The picture could not be encoded'));
        };
        worker.onerror = (event) => {
          done();
          event.preventDefault();
          reject(new Error(event.message || 'The picture encoder did not start'));
        };
        worker.postMessage({ picture, type: 'image/jpeg', quality }, [picture]);
      }),
  );
}

function encodeOnCanvas(canvas: HTMLCanvasElement, quality: number): Promise<Uint8Array> {
  return new Promise((resolve, reject) =>
    canvas.toBlob(
      (blob) => (blob ? blob.arrayBuffer().then((bytes) => resolve(new Uint8Array(bytes)), reject) : reject(new Error('The day sheet could not be drawn'))),
      'image/jpeg',
      quality,
    ),
  );
}

/** `canvas` as a JPEG file at `quality`, encoded by a worker where one can, else by the canvas itself. */
export async function jpegOf(canvas: HTMLCanvasElement, quality: number): Promise<Uint8Array> {
  if (!canEncodeOffThread()) return encodeOnCanvas(canvas, quality);
  try {
    return await encodeInWorker(canvas, quality);
  } catch (error) {
    console.warn('[DaySheetExport] Encoding the picture in a worker failed; the window encodes it:', error instanceof Error ? error.message : String(error));
    return encodeOnCanvas(canvas, quality);
  }
}

