// The stage-plot tab: stage size, the editor or an uploaded image, and the question about channels
// linked to icons a save removes.
import { Upload } from 'lucide-react';
import { useRef, useState } from 'react';
import { useConfirm } from '../../foundation/confirm/useConfirm';
import { Button } from '../../foundation/ui/button';
import { Card, CardContent } from '../../foundation/ui/card';
import { Input } from '../../foundation/ui/input';
import { Label } from '../../foundation/ui/label';
import { StoredImage } from '../../app/layout/StoredImage';
import { Tabs, TabsContent, TabsList, TabsTrigger } from '../../foundation/ui/tabs';
import { toast } from '../../foundation/ui/toaster';
import { appClient } from '../../app/wiring/appClient';
import type { RiderChannelRecord, RiderPackRecord } from '../../store/entityMap';
import { channelsLinkedTo, linkedChannelQuestion, removedObjectIds } from '../linkedChannels';
import { errorText, TabHeading } from '../riderParts';
import { useRefresh, useRiderStagePlot } from '../riderQueries';
import { StagePlotEditor } from './StagePlotEditor';
import { readCanvas, type PlotCanvas } from './plotTypes';

export function StagePlotTab({ pack, canEdit, lightMode }: { pack: RiderPackRecord; canEdit: boolean; lightMode: boolean }) {
  const plot = useRiderStagePlot(pack.id);
  const refresh = useRefresh();
  const confirm = useConfirm();
  const [size, setSize] = useState<{ width?: string; depth?: string }>({});
  const [thumbnail, setThumbnail] = useState<string | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  if (plot.isPending) return <p className="text-sm text-muted-foreground">Loading stage plot…</p>;
  const record = plot.data ?? null;
  const width = size.width ?? record?.stage_width ?? '';
  const depth = size.depth ?? record?.stage_depth ?? '';

  const store = async (changes: Record<string, unknown>) => {
    const fields = { stage_width: width, stage_depth: depth, orientation: 'FOH bottom', ...changes };
    if (record) await appClient.entities.RiderStagePlot.update(record.id, fields);
    else await appClient.entities.RiderStagePlot.create({ rider_pack_id: pack.id, canvas_json: { objects: [] }, thumbnail_url: '', ...fields });
    await refresh('riderStagePlot');
  };
  /** Stores the changes and says so only once the write is done; a refused write says why. */
  const storeAndReport = async (changes: Record<string, unknown>): Promise<boolean> => {
    try {
      await store(changes);
    } catch (error) {
      toast.error('Could not save the stage plot: ' + errorText(error));
      return false;
    }
    toast.success('Stage plot saved');
    return true;
  };

  const saveDrawing = async (next: PlotCanvas) => {
    try {
      const removed = removedObjectIds(readCanvas(record?.canvas_json).objects, next.objects);
      if (removed.size > 0) {
        const channels = (await appClient.entities.RiderChannel.filter({ rider_pack_id: pack.id })) as RiderChannelRecord[];
        const linked = channelsLinkedTo(channels, removed);
        if (linked.length > 0) {
          const icons = new Set(linked.map((c) => c.linked_plot_object_id)).size;
          const ok = await confirm.confirm({
            title: 'Remove linked channels?',
            message: linkedChannelQuestion(icons, linked),
            confirmText: 'Remove channels',
            cancelText: 'Keep channels',
            destructive: true,
          });
          if (ok) {
            await Promise.all(linked.map((c) => appClient.entities.RiderChannel.delete(c.id).catch(() => undefined)));
            await refresh('riderChannels');
          }
        }
      }
    } catch (error) {
      console.warn('[StagePlotTab] Linked-channel cleanup check failed:', errorText(error));
    }
    await storeAndReport({ canvas_json: next });
  };

  const upload = async (file: File) => {
    try {
      const { file_url } = await appClient.integrations.Core.UploadFile({ file });
      setThumbnail(file_url);
    } catch (error) {
      console.warn('[StagePlotTab] upload failed:', errorText(error));
    }
  };
  const image = thumbnail ?? record?.thumbnail_url ?? '';

  return (
    <Card>
      <CardContent className="flex flex-col gap-4 pt-6">
        <TabHeading title="Stage Plot" />
        <div className="grid max-w-md grid-cols-2 gap-3">
          <div className="flex flex-col gap-1">
            <Label htmlFor="stage-width">Stage Width</Label>
            <Input id="stage-width" placeholder="e.g. 10m" disabled={!canEdit} value={width} onChange={(e) => setSize((s) => ({ ...s, width: e.target.value }))} />
          </div>
          <div className="flex flex-col gap-1">
            <Label htmlFor="stage-depth">Stage Depth</Label>
            <Input id="stage-depth" placeholder="e.g. 8m" disabled={!canEdit} value={depth} onChange={(e) => setSize((s) => ({ ...s, depth: e.target.value }))} />
          </div>
        </div>
        <Tabs defaultValue="editor">
          <TabsList>
            <TabsTrigger value="editor">Interactive Editor</TabsTrigger>
            <TabsTrigger value="upload">Upload Image</TabsTrigger>
          </TabsList>
          <TabsContent value="editor" className="mt-4">
            {canEdit ? (
              <StagePlotEditor key={record?.id ?? 'new'} initialCanvas={record?.canvas_json} lightMode={lightMode} onSave={(next) => void saveDrawing(next)} />
            ) : (
              <p className="text-sm text-muted-foreground">No edit permissions</p>
            )}
          </TabsContent>
          <TabsContent value="upload" className="mt-4 flex flex-col gap-3">
            <h3 className="text-sm font-semibold">Upload Stage Plot Image</h3>
            {image ? (
              <>
                <StoredImage src={image} alt="Stage plot" className="max-h-96 max-w-full self-start rounded-md border border-border object-contain" />
                {canEdit && (
                  <Button variant="secondary" size="sm" className="self-start" onClick={() => fileInput.current?.click()}>
                    Replace Image
                  </Button>
                )}
              </>
            ) : canEdit ? (
              <button type="button" className="flex flex-col items-center gap-2 rounded-lg border-2 border-dashed border-border p-8" onClick={() => fileInput.current?.click()}>
                <Upload className="h-8 w-8 text-muted-foreground" aria-hidden />
                <span className="font-medium">Upload Stage Plot</span>
                <span className="text-xs text-muted-foreground">Click to upload image or PDF</span>
              </button>
            ) : (
              <p className="text-sm text-muted-foreground">No stage plot uploaded</p>
            )}
            <input
              ref={fileInput}
              type="file"
              hidden
              accept="image/*,application/pdf"
              onChange={(e) => {
                const file = e.target.files?.[0];
                e.target.value = '';
                if (file) void upload(file);
              }}
            />
            {canEdit && thumbnail && (
              <Button className="self-start" onClick={() => void storeAndReport({ thumbnail_url: thumbnail }).then((saved) => saved && setThumbnail(null))}>
                Save
              </Button>
            )}
          </TabsContent>
        </Tabs>
      </CardContent>
    </Card>
  );
}
