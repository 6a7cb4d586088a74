// A signature field: a canvas at the device's pixel ratio, drawn with the pointer, cleared on resize.
import { forwardRef, useCallback, useEffect, useImperativeHandle, useRef, useState } from 'react';

export interface SignaturePadHandle {
  /** A PNG of the signature on white, or null while nothing is drawn. */
  toPng(): Promise<Blob | null>;
}

export const SignaturePad = forwardRef<SignaturePadHandle, { label: string }>(function SignaturePad({ label }, ref) {
  const canvas = useRef<HTMLCanvasElement | null>(null);
  const drawing = useRef(false);
  const [empty, setEmpty] = useState(true);

  const setUp = useCallback(() => {
    const element = canvas.current;
    if (!element) return;
    const ratio = window.devicePixelRatio || 1;
    element.width = Math.max(1, Math.floor(element.clientWidth * ratio));
    element.height = Math.floor(150 * ratio);
    const context = element.getContext('2d');
    if (!context) return;
    context.setTransform(ratio, 0, 0, ratio, 0, 0);
    context.lineWidth = 2;
    context.lineCap = 'round';
    context.lineJoin = 'round';
    context.strokeStyle = '#1F2933';
    setEmpty(true);
  }, []);

  useEffect(() => {
    setUp();
    window.addEventListener('resize', setUp);
    return () => window.removeEventListener('resize', setUp);
  }, [setUp]);

  useImperativeHandle(ref, () => ({
    toPng: async () => {
      const element = canvas.current;
      if (!element || empty) return null;
      const copy = document.createElement('canvas');
      copy.width = element.width;
      copy.height = element.height;
      const context = copy.getContext('2d');
      if (!context) return null;
      context.fillStyle = '#ffffff';
      context.fillRect(0, 0, copy.width, copy.height);
      context.drawImage(element, 0, 0);
      return new Promise((resolve) => copy.toBlob(resolve, 'image/png'));
    },
  }));

  const point = (event: React.PointerEvent<HTMLCanvasElement>) => {
    const box = event.currentTarget.getBoundingClientRect();
    return [event.clientX - box.left, event.clientY - box.top] as const;
  };

  return (
    <div className="grid gap-1">
      <div className="flex items-center justify-between text-sm">
        <span className="font-medium">{label}</span>
        <button type="button" className="text-xs text-primary hover:underline" onClick={setUp}>
           Clear
        </button>
      </div>
      <div className="relative rounded-md border border-border bg-white">
        <canvas
          ref={canvas}
          aria-label={label}
          className="block h-[150px] w-full touch-none"
          onPointerDown={(event) => {
            event.currentTarget.setPointerCapture(event.pointerId);
            drawing.current = true;
            const context = event.currentTarget.getContext('2d');
            const [x, y] = point(event);
            context?.beginPath();
            context?.moveTo(x, y);
          }}
          onPointerMove={(event) => {
            if (!drawing.current) return;
            const context = event.currentTarget.getContext('2d');
            const [x, y] = point(event);
            context?.lineTo(x, y);
            context?.stroke();
            setEmpty(false);
          }}
          onPointerUp={() => {
            drawing.current = false;
          }}
        />
        {empty ? <span className="pointer-events-none absolute inset-0 grid place-items-center text-sm text-gray-400">Sign here</span> : null}
      </div>
    </div>
  );
});
