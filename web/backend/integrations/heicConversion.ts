// iPhone pictures arrive as HEIC/HEIF, which most viewers (and the PDF exports) cannot show; uploads store
// them as JPEG instead. A conversion that fails never stops the upload: the original is stored.
export const HEIC_JPEG_QUALITY = 0.9;
/** A canvas export this small is an empty picture (the browser could not decode the HEIC either). */
export const MIN_CANVAS_JPEG_BYTES = 1000;

export function isHeicFile(file: { name?: string; type?: string }): boolean {
  const type = (file.type ?? '').toLowerCase();
  if (type === 'image/heic' || type === 'image/heif') return true;
  return /\.hei[cf]$/i.test(file.name ?? '');
}

export function jpegName(name: string): string {
  return name.replace(/\.[^./\\]*$/, '') + '.jpg';
}

export interface HeicConverters {
  heic: (file: Blob) => Promise<Blob>;
  canvas: (file: Blob) => Promise<Blob | null>;
}

/** The HEIC picture as a JPEG of the given quality; throws when the picture cannot be decoded. */
export async function heicToJpeg(file: Blob, quality = HEIC_JPEG_QUALITY): Promise<Blob> {
  // Loaded on first use: the converter is large and only HEIC uploads need it.
  const { default: heic2any } = await import('heic2any');
  const result = await heic2any({ blob: file, toType: 'image/jpeg', quality });
  return Array.isArray(result) ? result[0] : result;
}

const convertWithHeic2any = (file: Blob) => heicToJpeg(file);

/** Draws the picture at its natural size and exports JPEG; works where the browser decodes HEIC itself. */
async function convertWithCanvas(file: Blob): Promise<Blob | null> {
  const address = URL.createObjectURL(file);
  try {
    const image = await new Promise<HTMLImageElement>((resolve, reject) => {
      const element = new Image();
      element.onload = () => resolve(element);
      element.onerror = () => reject(new Error('The picture could not be decoded'));
      element.src = address;
    });
    const canvas = document.createElement('canvas');
    canvas.width = image.naturalWidth;
    canvas.height = image.naturalHeight;
    const context = canvas.getContext('2d');
    if (!context) throw new Error('No 2D canvas');
    context.drawImage(image, 0, 0);
    return await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, 'image/jpeg', HEIC_JPEG_QUALITY));
  } finally {
    URL.revokeObjectURL(address);
  }
}

const defaultConverters: HeicConverters = { heic: convertWithHeic2any, canvas: convertWithCanvas };

/** The file to upload: HEIC/HEIF as JPEG when a converter manages, any other file unchanged. */
export async function prepareUploadFile(file: File, converters: HeicConverters = defaultConverters): Promise<File> {
  if (!isHeicFile(file)) return file;
  const name = jpegName(file.name || 'file');
  try {
    const jpeg = await converters.heic(file);
    const converted = new File([jpeg], name, { type: 'image/jpeg' });
    console.info('[UploadFile] HEIC converted via heic2any:', converted.name, converted.size);
    return converted;
  } catch (error) {
    console.warn('[UploadFile] heic2any conversion failed:', error instanceof Error ? error.message : String(error));
  }
  try {
    const jpeg = await converters.canvas(file);
    if (jpeg && jpeg.size > MIN_CANVAS_JPEG_BYTES) {
      console.info('[UploadFile] HEIC converted via canvas:', name, jpeg.size);
      return new File([jpeg], name, { type: 'image/jpeg' });
    }
    console.warn('[UploadFile] Canvas conversion gave no usable picture; storing the HEIC file unconverted');
  } catch (error) {
    console.warn('[UploadFile] Canvas conversion failed; storing the HEIC file unconverted:', error instanceof Error ? error.message : String(error));
  }
  return file;
}
