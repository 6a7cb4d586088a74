// The drop zone under the day header: a promoter's document is stored, optionally kept as an attachment of the
// day and optionally read by the assistant; what it found is reviewed and imported as records of the day.
import { useQueryClient } from '@tanstack/react-query';
import { FileUp, Loader2 } from 'lucide-react';
import { useRef, useState, type DragEvent } from 'react';
import { Button } from '../../foundation/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { toast } from '../../foundation/ui/toaster';
import { cn } from '../../foundation/ui/cn';
import { hasFindings, type Extraction } from './extraction';
import { IMPORT_ACCEPT, chooserTexts, importSteps, type ImportChoice } from './fileChoice';
import { importFindings } from './importFindings';
import type { ImportServices } from './importServices';
import { importServices } from './importWiring';
import { ImportReviewDialog } from './ImportReviewDialog';
import { processImportFile } from './processImportFile';
import { selectedFindings, type ReviewChoices } from './reviewState';

export const REFRESH_DELAY_MS = 2000;
const DAY_QUERY_KEYS = new Set(['tourvaneSchedule', 'tourvaneContacts', 'tourvaneNotes', 'tourvaneVenueDetails', 'tourvaneAccommodation', 'tourvaneAccommodationAll', 'tourvaneAttachments']);

export interface AIDocumentUploadProps {
  tourId: string;
  venueId: string;
  lightMode: boolean;
  userId: string;
  permission: string | null;
  services?: ImportServices;
}

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

export function AIDocumentUpload({ tourId, venueId, lightMode, userId, permission, services = importServices }: AIDocumentUploadProps) {
  const queryClient = useQueryClient();
  const input = useRef<HTMLInputElement>(null);
  const [dragging, setDragging] = useState(false);
  const [files, setFiles] = useState<File[]>([]);
  const [processing, setProcessing] = useState(false);
  const [extraction, setExtraction] = useState<Extraction | null>(null);
  const [importing, setImporting] = useState(false);
  const day = { tourId, dayId: venueId };

  const refreshDay = (keys: ReadonlySet<string>) => queryClient.invalidateQueries({ predicate: (query) => keys.has(String(query.queryKey[0])) });

  const run = async (choice: ImportChoice) => {
    const chosen = files;
    setFiles([]);
    setProcessing(true);
    try {
      for (const { file, action } of importSteps(chosen, choice)) {
        console.info('[AIDocumentUpload] Processing', file.name, 'as', action);
        const found = await processImportFile(file, action, { ...day, userId }, services);
        if (action !== 'analyse') void refreshDay(new Set(['tourvaneAttachments']));
        if (action === 'save') {
          toast.success('File saved to attachments', { description: file.name });
          continue;
        }
        if (found && hasFindings(found)) setExtraction(found);
        else toast.error('Could not extract data', { description: 'Try a different file format.' });
      }
    } catch (error) {
      console.error('[AIDoc] Failed to process file:', messageOf(error));
      toast.error('Failed to process file', { description: messageOf(error) });
    } finally {
      setProcessing(false);
      if (input.current) input.current.value = '';
    }
  };

  const runImport = async (choices: ReviewChoices) => {
    if (!extraction) return;
    setImporting(true);
    try {
      await importFindings(selectedFindings(extraction, choices), day, { userId, permission }, services);
      // The writes reach the backend through the store's queue; reading a moment later shows them.
      await new Promise((resolve) => setTimeout(resolve, REFRESH_DELAY_MS));
      await refreshDay(DAY_QUERY_KEYS);
      setExtraction(null);
      toast.success('Selected data imported');
    } catch (error) {
      console.error('[AIDoc] Import failed:', messageOf(error));
      toast.error('Failed to import data', { description: 'Please try again.' });
    } finally {
      setImporting(false);
    }
  };

  const take = (list: FileList | null) => {
    const chosen = Array.from(list ?? []);
    if (chosen.length > 0) setFiles(chosen);
  };
  const onDrop = (event: DragEvent<HTMLDivElement>) => {
    event.preventDefault();
    setDragging(false);
    if (!processing) take(event.dataTransfer.files);
  };
  const texts = chooserTexts(files.map((file) => file.name));

  return (
    <>
      <div
        data-testid="ai-document-upload"
        role="group"
        aria-label="Import a document"
        onDragOver={(event) => {
          event.preventDefault();
          setDragging(true);
        }}
        onDragLeave={() => setDragging(false)}
        onDrop={onDrop}
        onClick={() => !processing && input.current?.click()}
        className={cn(
          'flex cursor-pointer items-center justify-between gap-3 rounded-xl border-2 border-dashed px-4 py-3 text-sm transition-colors',
          dragging ? 'border-primary bg-primary/10' : lightMode ? 'border-slate-300 bg-white/60' : 'border-border bg-surface',
        )}
      >
        <span className="flex items-center gap-2 text-muted-foreground">
          {processing ? <Loader2 className="h-4 w-4 animate-spin" /> : <FileUp className="h-4 w-4" />}
          {processing ? 'Processing...' : dragging ? 'Drop file here...' : 'Drop file or click to import'}
        </span>
        <Button
          size="sm"
          variant="secondary"
          disabled={processing}
          onClick={(event) => {
            event.stopPropagation();
            input.current?.click();
          }}
        >
          Select
        </Button>
        <input ref={input} type="file" multiple accept={IMPORT_ACCEPT} className="hidden" data-testid="ai-document-input" onChange={(event) => take(event.target.files)} onClick={(event) => event.stopPropagation()} />
      </div>
      <Dialog open={files.length > 0} onOpenChange={(open) => !open && setFiles([])}>
        <DialogContent>
          <DialogHeader className="pr-6">
            <DialogTitle>{texts.question}</DialogTitle>
            {texts.hint ? <DialogDescription>{texts.hint}</DialogDescription> : null}
          </DialogHeader>
          <div className="flex flex-col gap-2">
            <Button variant="secondary" onClick={() => void run('save')}>
              {texts.save}
            </Button>
            <Button variant="secondary" onClick={() => void run('analyse')}>
              {texts.analyse}
            </Button>
            <Button onClick={() => void run('analyse_and_save')}>{texts.both}</Button>
          </div>
          <DialogFooter>
            <Button variant="ghost" onClick={() => setFiles([])}>
              Cancel
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
      {extraction ? <ImportReviewDialog extraction={extraction} importing={importing} onCancel={() => setExtraction(null)} onImport={(choices) => void runImport(choices)} /> : null}
    </>
  );
}
