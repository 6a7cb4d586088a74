// The drop zone for booking confirmations: every dropped or picked file is stored, read by the assistant, and
// the bookings found are handed on; the files that failed are listed together.
import { Loader2, Upload } from 'lucide-react';
import { useRef, useState, type DragEvent } from 'react';
import { Button } from '../../foundation/ui/button';
import { cn } from '../../foundation/ui/cn';
import { readConfirmations, type ExtractedBooking, type ReadingPorts } from './bookingExtraction';

export const CONFIRMATION_TYPES = '.pdf,.png,.jpg,.jpeg,.xlsx,.csv';

interface Props {
  ports: ReadingPorts;
  onRead: (bookings: ExtractedBooking[]) => void;
}

export function BookingDocumentDropzone({ ports, onRead }: Props) {
  const input = useRef<HTMLInputElement>(null);
  const [over, setOver] = useState(false);
  const [progress, setProgress] = useState<string | null>(null);
  const [failures, setFailures] = useState<string | null>(null);

  async function read(files: File[]) {
    if (files.length === 0 || progress) return;
    setFailures(null);
    try {
      const outcome = await readConfirmations(files, ports, setProgress);
      if (outcome.bookings.length > 0) onRead(outcome.bookings);
      if (outcome.failures.length > 0) setFailures(outcome.failures.join('; '));
    } finally {
      setProgress(null);
    }
  }

  const onDrop = (event: DragEvent) => {
    event.preventDefault();
    setOver(false);
    void read(Array.from(event.dataTransfer.files));
  };

  return (
    <div className="flex flex-col gap-2">
      <div
        data-testid="booking-dropzone"
        onDragOver={(event) => {
          event.preventDefault();
          setOver(true);
        }}
        onDragLeave={() => setOver(false)}
        onDrop={onDrop}
        className={cn(
          'flex flex-col items-center justify-center gap-2 rounded-xl border-2 border-dashed px-4 py-6 text-center text-sm text-muted-foreground',
          over ? 'border-primary bg-primary/5' : 'border-border',
        )}
      >
        {progress ? (
          <span className="flex items-center gap-2 text-foreground" role="status">
            <Loader2 className="h-4 w-4 animate-spin" aria-hidden /> {progress}
          </span>
        ) : (
          <>
            <Upload className="h-5 w-5" aria-hidden />
            <span>
              Drop one or more booking confirmations here or{' '}
              <button type="button" className="font-medium text-primary underline-offset-2 hover:underline" onClick={() => input.current?.click()}>
                browse
              </button>
            </span>
          </>
        )}
        <input
          ref={input}
          type="file"
          multiple
          accept={CONFIRMATION_TYPES}
          className="hidden"
          aria-label="Booking confirmations"
          onChange={(event) => {
            const files = Array.from(event.target.files ?? []);
            event.target.value = '';
            void read(files);
          }}
        />
      </div>
      {failures && (
        <div role="alert" className="flex items-start justify-between gap-2 rounded-lg border border-destructive/40 bg-destructive/10 px-3 py-2 text-sm text-destructive">
          <span>{failures}</span>
          <Button size="sm" variant="ghost" onClick={() => setFailures(null)}>
            Dismiss
          </Button>
        </div>
      )}
    </div>
  );
}
