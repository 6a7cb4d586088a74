// A module page's tour creation: the small "Create New Tour" dialog, then the modules dialog for the new tour
// with the page's own module ticked.
import { useState } from 'react';
import { EnableModulesModal } from '../../teams/EnableModulesModal';
import { CreateModuleTourDialog } from './CreateModuleTourDialog';
import type { ModuleTourCreationPorts } from './moduleTourForm';

export interface ModuleTourCreationProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  artistNames: readonly string[];
  ports: ModuleTourCreationPorts;
  /** The module the page belongs to, ticked in the modules dialog. */
  module: string;
  /** After the modules dialog saved the new tour's modules. */
  onModulesSaved(): void;
}

export function ModuleTourCreation({ open, onOpenChange, artistNames, ports, module, onModulesSaved }: ModuleTourCreationProps) {
  const [created, setCreated] = useState<{ id: string; name: string } | null>(null);
  return (
    <>
      <CreateModuleTourDialog open={open} onOpenChange={onOpenChange} artistNames={artistNames} ports={ports} onCreated={setCreated} />
      {created ? (
        <EnableModulesModal
          open
          onOpenChange={(next) => !next && setCreated(null)}
          tourId={created.id}
          tourName={created.name}
          currentModule={module}
          onSuccess={onModulesSaved}
        />
      ) : null}
    </>
  );
}
