import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { Button } from '../foundation/ui/button';
import { EnableModulesModal } from '../teams/EnableModulesModal';
import type { TourLike } from './rules/tourStatus';

export interface EnableModulesButtonProps {
  tour: TourLike;
  currentModule: string;
  lightMode?: boolean;
  /** The button's text; the day-sheet page's header calls it "Manage Modules". */
  label?: string;
}

/** A small "Enable Modules" (or `label`) button opening the module choice for the tour; it never opens the card under it. */
export function EnableModulesButton({ tour, currentModule, lightMode, label = 'Enable Modules' }: EnableModulesButtonProps) {
  const [open, setOpen] = useState(false);
  const queryClient = useQueryClient();
  return (
    <>
      <Button
        variant="outline"
        size="sm"
        onClick={(event) => {
          event.preventDefault();
          event.stopPropagation();
          setOpen(true);
        }}
      >
        {label}
      </Button>
      <EnableModulesModal
        open={open}
        onOpenChange={setOpen}
        tourId={tour.id}
        tourName={tour.name ?? ''}
        currentModule={currentModule}
        lightMode={lightMode}
        onSuccess={() => void queryClient.invalidateQueries({ queryKey: ['tourModuleLinks'] })}
      />
    </>
  );
}
