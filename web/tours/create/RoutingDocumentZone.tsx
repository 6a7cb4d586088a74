// The drop zone of the tour dialog: takes a routing document from a drop or the picker, shows a spinner
// while it is read, and then what was uploaded with a control to forget it.

import { FileUp, X } from 'lucide-react';
import { useRef, useState, type DragEvent } from 'react';
import { Button } from '../../foundation/ui/button';
import { Spinner } from '../../foundation/ui/spinner';
import { cn } from '../../foundation/ui/cn';
import { ROUTING_FILE_ACCEPT, uploadedDocumentNote } from './tourCreation';

export interface RoutingDocumentZoneProps {
  reading: boolean;
  /** The uploaded document: its name and, for a picture, a preview address. */
  uploaded: { name: string; previewUrl: string | null } | null;
  onFile: (file: File) => void;
  onForget: () => void;
}

function droppedFile(event: DragEvent): File | null {
  const files = event.dataTransfer?.files;
  if (files && files.length) return files[0];
  for (const item of Array.from(event.dataTransfer?.items ?? [])) {
    if (item.kind === 'file') return item.getAsFile();
  }
  return null;
}

export function RoutingDocumentZone({ reading, uploaded, onFile, onForget }: RoutingDocumentZoneProps) {
  const [dragDepth, setDragDepth] = useState(0);
  const [carriesItems, setCarriesItems] = useState(false);
  const picker = useRef<HTMLInputElement>(null);
  const highlighted = dragDepth > 0 && carriesItems;

  return (
    <div className="grid gap-2">
      <p className="text-sm font-medium">Upload Tour Routing File (Optional)</p>
      <div
        data-testid="routing-drop-zone"
        className={cn(
          'grid justify-items-center gap-2 rounded-xl border-2 border-dashed border-border p-4 text-center text-sm',
          highlighted && 'border-primary bg-primary/10',
        )}
        onDragEnter={(event) => {
          event.preventDefault();
          setDragDepth((depth) => depth + 1);
          setCarriesItems((event.dataTransfer?.items?.length ?? 0) > 0);
        }}
        onDragLeave={(event) => {
          event.preventDefault();
          setDragDepth((depth) => Math.max(0, depth - 1));
        }}
        onDragOver={(event) => event.preventDefault()}
        onDrop={(event) => {
          event.preventDefault();
          setDragDepth(0);
          setCarriesItems(false);
          const file = droppedFile(event);
          if (file) onFile(file);
        }}
      >
        {reading ? (
          <div className="flex items-center gap-2 text-muted-foreground">
            <Spinner className="h-4 w-4" />
            Extracting venue data...
          </div>
        ) : uploaded ? (
          <div className="grid justify-items-center gap-1">
            <div className="flex items-center gap-2 font-medium text-emerald-400 light:text-emerald-700">
              ✓ Routing file uploaded
              <Button type="button" variant="ghost" size="icon" aria-label="Forget routing file" onClick={onForget}>
                <X className="h-4 w-4" />
              </Button>
            </div>
            {uploadedDocumentNote(uploaded.name) ?? (uploaded.previewUrl && <img src={uploaded.previewUrl} alt="Routing file preview" className="max-h-24 rounded" />)}
          </div>
        ) : (
          <>
            <FileUp className="h-6 w-6 text-muted-foreground" aria-hidden />
            <p className="text-muted-foreground">AI will extract venue info, dates, fees, taxes, commissions, and buyouts</p>
            <Button type="button" size="sm" variant="outline" onClick={() => picker.current?.click()}>
              Choose File
            </Button>
          </>
        )}
        <input
          ref={picker}
          type="file"
          aria-label="Routing file"
          accept={ROUTING_FILE_ACCEPT}
          className="hidden"
          onChange={(event) => {
            const file = event.target.files?.[0];
            event.target.value = '';
            if (file) onFile(file);
          }}
        />
      </div>
    </div>
  );
}
