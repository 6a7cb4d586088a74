// A photographed receipt for the walks: a white picture with one line of text, drawn by the page's own canvas
// and handed back as a PNG file for an upload input.
export async function receiptPicture(page, { width, height, text, name }) {
  const dataUrl = await page.evaluate(({ width, height, text }) => {
    const canvas = globalThis.document.createElement('canvas'); // the page's document
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext('2d');
    context.fillStyle = '#fff';
    context.fillRect(0, 0, width, height);
    context.fillStyle = '#000';
    context.font = `${Math.round(height / 10)}px sans-serif`;
    context.fillText(text, Math.round(width / 15), Math.round(height / 2));
    return canvas.toDataURL('image/png');
  }, { width, height, text });
  return { name, mimeType: 'image/png', buffer: Buffer.from(dataUrl.split(',')[1], 'base64') };
}
