// The dialog that decides in which modules a tour is listed (the module it was opened from always).
import { useEffect, useState } from 'react';
import { Button } from '../foundation/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '../foundation/ui/dialog';
import { useArtistStore } from './artists/artistStore';
import { LINKABLE_MODULES, enabledModules, initialSelection, linkTourToModules, planModuleLinks, toggleModule } from './artists/moduleLinks';
import { toast } from '../foundation/ui/toaster';

export interface EnableModulesModalProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  tourId: string;
  tourName: string;
  currentModule: string;
  /** Kept for callers that pass the theme; the dialog follows the frame's theme classes. */
  lightMode?: boolean;
  onSuccess?: () => void;
}

export function EnableModulesModal({ open, onOpenChange, tourId, tourName, currentModule, onSuccess }: EnableModulesModalProps) {
  const store = useArtistStore();
  const [enabledAtOpen, setEnabledAtOpen] = useState<string[]>([]);
  const [selected, setSelected] = useState<string[]>([currentModule]);
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    if (!open || !store || !tourId || !tourName) return;
    let active = true;
    store.records.TourModuleLink.filter({ tour_id: tourId }).then(
      (links) => {
        if (!active) return;
        const enabled = enabledModules(links);
        setEnabledAtOpen(enabled);
        setSelected(initialSelection(enabled, currentModule));
      },
      (error: unknown) => {
        console.error('[EnableModulesModal] Could not read module links:', error);
        if (!active) return;
        setEnabledAtOpen([]);
        setSelected([currentModule]);
      },
    );
    return () => {
      active = false;
    };
  }, [open, store, tourId, tourName, currentModule]);

  async function save() {
    if (!store) return;
    setSaving(true);
    try {
      const user = await store.me();
      const linksNow = await store.records.TourModuleLink.filter({ tour_id: tourId });
      const plan = planModuleLinks(enabledAtOpen, selected, currentModule, linksNow);
      await linkTourToModules(store.records.TourModuleLink as never, tourId, plan.create, user.email);
      for (const link of plan.remove) await store.records.TourModuleLink.delete(link.id);
      onSuccess?.();
      onOpenChange(false);
    } catch (error) {
      console.error('[EnableModulesModal] Could not update modules:', error);
      toast.error('Failed to update modules. Please try again.');
    } finally {
      setSaving(false);
    }
  }

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Use &ldquo;{tourName}&rdquo; in other modules?</DialogTitle>
          <DialogDescription>Select which modules this tour should be available in:</DialogDescription>
        </DialogHeader>
        <div className="flex flex-col gap-2">
          {LINKABLE_MODULES.map(({ key, label }) => {
            const isCurrent = key === currentModule;
            return (
              <label key={key} className="flex items-center gap-3 rounded-lg border border-border px-3 py-2 text-sm">
                <input
                  type="checkbox"
                  className="h-4 w-4 accent-primary"
                  checked={selected.includes(key)}
                  disabled={isCurrent}
                  onChange={() => setSelected((now) => toggleModule(now, key, currentModule))}
                />
                <span>{label}</span>
                {isCurrent && <span className="text-xs text-muted-foreground">(Current module)</span>}
              </label>
            );
          })}
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            Cancel
          </Button>
          <Button onClick={() => void save()} disabled={saving}>
            {saving ? 'Enabling...' : 'Save Changes'}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
