// Where the create-tour dialog plugs into the tour lists. The lists do not build the dialog: the page
// that hosts them hands one in (the route table passes the dialog of web/tours/create). Without one,
// "New Tour" is shown disabled.
import type { ComponentType } from 'react';
import type { TourLike } from '../rules/tourStatus';

/** Which creation flow the dialog runs: the budgeting list's, or the artist page's. */
export type CreateTourFlow = 'tours' | 'artist';

export interface CreateTourDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  flow: CreateTourFlow;
  /** The artist preset in the dialog; null shows its no-artist warning. */
  artistName: string | null;
  lightMode: boolean;
  /** Called with the created tour. */
  onCreated(tour: TourLike): void;
}

export type CreateTourDialogComponent = ComponentType<CreateTourDialogProps>;
