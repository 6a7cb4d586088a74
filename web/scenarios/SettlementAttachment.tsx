// The settlement document of one show's income entry: attach a PDF or picture, open it through a signed
// link with the system opener, or unlink it (the file stays in storage). "+ Settlement" first says what the
// file is for and where the show's final fee is entered, so that nobody settling a show meets a bare file
// picker.
import { Paperclip, X } from 'lucide-react';
import { useRef, useState } from 'react';
import { useConfirm } from '../foundation/confirm/useConfirm';
import { openExternal } from '../app/navigation/openExternal';
import { toast } from '../app/toast/toastStore';
import { Button } from '../foundation/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '../foundation/ui/dialog';
import type { IncomeRecord } from '../budget/model/records';
import { SIGNED_URL_SECONDS, getSignedStorageUrl } from '../documents/storedFiles';
import { appClient } from '../app/wiring/appClient';

const message = (error: unknown) => (error instanceof Error ? error.message : String(error));

export function SettlementAttachment({ income, onChange }: { income: IncomeRecord; onChange(): void }) {
  const { confirm } = useConfirm();
  const picker = useRef<HTMLInputElement>(null);
  const [busy, setBusy] = useState(false);
  const [explaining, setExplaining] = useState(false);

  const attach = async (file: File) => {
    setBusy(true);
    try {
      const answer = (await appClient.integrations.Core.UploadFile({ file })) as { file_url?: string; url?: string };
      const address = answer.file_url || answer.url;
      if (!address) throw new Error('Upload returned no URL');
      await appClient.entities.Income.update(income.id, { settlement_url: address, settlement_name: file.name });
      toast({ title: 'Settlement attached' });
      onChange();
    } catch (error) {
      toast({ title: 'Could not attach settlement', description: message(error), variant: 'destructive' });
    } finally {
      setBusy(false);
    }
  };

  const open = async () => {
    const stored = income.settlement_url ?? '';
    let address = stored;
    try {
      address = await getSignedStorageUrl(stored, SIGNED_URL_SECONDS.upload);
    } catch (error) {
      console.warn('[SettlementAttachment] signing failed, opening the stored address:', message(error));
    }
    await openExternal(address);
  };

  const remove = async () => {
    const ok = await confirm({
      title: 'Remove settlement?',
      message: 'The file stays in storage but this income entry will no longer link to it.',
      confirmText: 'Remove',
      destructive: true,
    });
    if (!ok) return;
    try {
      await appClient.entities.Income.update(income.id, { settlement_url: null, settlement_name: null });
      toast({ title: 'Settlement removed' });
      onChange();
    } catch (error) {
      toast({ title: 'Could not remove', description: message(error), variant: 'destructive' });
    }
  };

  if (income.settlement_url) {
    return (
      <span className="inline-flex items-center gap-1">
        <Button type="button" size="sm" variant="outline" title={income.settlement_name || 'View settlement'} onClick={() => void open()}>
          <Paperclip className="h-3 w-3" /> <span className="max-w-[10rem] truncate">{income.settlement_name || 'Settlement'}</span>
        </Button>
        <Button type="button" size="icon" variant="ghost" title="Remove settlement" aria-label="Remove settlement" onClick={() => void remove()}>
          <X className="h-4 w-4" />
        </Button>
      </span>
    );
  }
  return (
    <>
      <Button type="button" size="sm" variant="outline" disabled={busy} title="Attach a settlement PDF or image" onClick={() => setExplaining(true)}>
        {busy ? 'Attaching...' : '+ Settlement'}
      </Button>
      <Dialog open={explaining} onOpenChange={setExplaining}>
        <DialogContent data-testid="settlement-explainer">
          <DialogHeader>
            <DialogTitle>Attach a settlement sheet</DialogTitle>
            <DialogDescription>
              Keep the show&apos;s settlement sheet with this income entry: the PDF or photo of the settlement you and the promoter signed for{' '}
              {income.description || 'this show'}. It is stored with the entry and opens from this card.
            </DialogDescription>
          </DialogHeader>
          <p className="text-sm text-muted-foreground">
            The fee the show finally paid is not read from the file: enter it under &quot;Received&quot; on this card (click its figure).
          </p>
          <DialogFooter>
            <Button type="button" variant="secondary" onClick={() => setExplaining(false)}>
              Cancel
            </Button>
            <Button
              type="button"
              onClick={() => {
                setExplaining(false);
                picker.current?.click();
              }}
            >
              Choose settlement file
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
      <input
        ref={picker}
        type="file"
        accept="application/pdf,image/*"
        className="hidden"
        onChange={(e) => {
          const file = e.target.files?.[0];
          e.target.value = '';
          if (file) void attach(file);
        }}
      />
    </>
  );
}
