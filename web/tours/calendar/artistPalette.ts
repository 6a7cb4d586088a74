// The styles of each artist colour key. Class names are written out whole so the style sheet generator finds them.
import type { ArtistColourKey } from './calendarEntries';

export interface ArtistStyle {
  solid: string;
  onSolid: string;
  border: string;
  soft: string;
  text: string;
}

export const ARTIST_STYLES: Record<ArtistColourKey, ArtistStyle> = {
  purple: { solid: 'bg-purple-500', onSolid: 'text-white', border: 'border-purple-500', soft: 'bg-purple-500/15', text: 'text-purple-600 dark:text-purple-300' },
  blue: { solid: 'bg-blue-500', onSolid: 'text-white', border: 'border-blue-500', soft: 'bg-blue-500/15', text: 'text-blue-600 dark:text-blue-300' },
  emerald: { solid: 'bg-emerald-500', onSolid: 'text-white', border: 'border-emerald-500', soft: 'bg-emerald-500/15', text: 'text-emerald-700 dark:text-emerald-300' },
  orange: { solid: 'bg-orange-500', onSolid: 'text-white', border: 'border-orange-500', soft: 'bg-orange-500/15', text: 'text-orange-700 dark:text-orange-300' },
  pink: { solid: 'bg-pink-500', onSolid: 'text-white', border: 'border-pink-500', soft: 'bg-pink-500/15', text: 'text-pink-600 dark:text-pink-300' },
  cyan: { solid: 'bg-cyan-500', onSolid: 'text-white', border: 'border-cyan-500', soft: 'bg-cyan-500/15', text: 'text-cyan-700 dark:text-cyan-300' },
  amber: { solid: 'bg-amber-500', onSolid: 'text-black', border: 'border-amber-500', soft: 'bg-amber-500/15', text: 'text-amber-700 dark:text-amber-300' },
  indigo: { solid: 'bg-indigo-500', onSolid: 'text-white', border: 'border-indigo-500', soft: 'bg-indigo-500/15', text: 'text-indigo-600 dark:text-indigo-300' },
  red: { solid: 'bg-red-500', onSolid: 'text-white', border: 'border-red-500', soft: 'bg-red-500/15', text: 'text-red-600 dark:text-red-300' },
  rose: { solid: 'bg-rose-500', onSolid: 'text-white', border: 'border-rose-500', soft: 'bg-rose-500/15', text: 'text-rose-600 dark:text-rose-300' },
  fuchsia: { solid: 'bg-fuchsia-500', onSolid: 'text-white', border: 'border-fuchsia-500', soft: 'bg-fuchsia-500/15', text: 'text-fuchsia-600 dark:text-fuchsia-300' },
  violet: { solid: 'bg-violet-500', onSolid: 'text-white', border: 'border-violet-500', soft: 'bg-violet-500/15', text: 'text-violet-600 dark:text-violet-300' },
  sky: { solid: 'bg-sky-500', onSolid: 'text-white', border: 'border-sky-500', soft: 'bg-sky-500/15', text: 'text-sky-700 dark:text-sky-300' },
  teal: { solid: 'bg-teal-500', onSolid: 'text-white', border: 'border-teal-500', soft: 'bg-teal-500/15', text: 'text-teal-700 dark:text-teal-300' },
  lime: { solid: 'bg-lime-500', onSolid: 'text-black', border: 'border-lime-500', soft: 'bg-lime-500/15', text: 'text-lime-700 dark:text-lime-300' },
  yellow: { solid: 'bg-yellow-400', onSolid: 'text-black', border: 'border-yellow-400', soft: 'bg-yellow-400/15', text: 'text-yellow-700 dark:text-yellow-300' },
};
