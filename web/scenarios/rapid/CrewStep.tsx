// Step 2: the artist and the crew members who would work the show, each ticked from the artist's crew list.
import { Check } from 'lucide-react';
import { Button } from '../../foundation/ui/button';
import { selectClass } from '../../budget/editors/fieldStyles';
import { formatAmount } from '../../budget/money';
import { OfferField } from './offerControls';
import { chooseArtist, chooseCrew, toggleCrewMember, type CrewListMember, type OfferState } from './offerState';
import type { OfferArtist } from './rapidBudgetServices';

interface Props {
  offer: OfferState;
  onChange(next: OfferState): void;
  artists: readonly OfferArtist[];
  crew: readonly CrewListMember[];
}

const rate = (value: number | null | undefined) => '£' + formatAmount(value ?? 0);

export function CrewStep({ offer, onChange, artists, crew }: Props) {
  const sorted = [...artists].sort((a, b) => (a.name ?? '').localeCompare(b.name ?? ''));
  const ticked = new Set(offer.selected_crew_ids);
  const count = offer.selected_crew_ids.length;
  return (
    <div className="space-y-4">
      <h2 className="text-lg font-semibold">Step 2: Artist &amp; Crew Selection</h2>
      <OfferField id="offer-artist" label="Select Artist *">
        <select
          id="offer-artist"
          className={selectClass}
          value={offer.artist_id}
          onChange={(e) => onChange(chooseArtist(offer, sorted.find((artist) => artist.id === e.target.value) ?? null))}
        >
          <option value="">Choose an artist...</option>
          {sorted.map((artist) => (
            <option key={artist.id} value={artist.id}>
              {artist.name}
            </option>
          ))}
        </select>
      </OfferField>
      {offer.artist_id ? (
        <div className="space-y-3">
          <div className="flex flex-wrap items-center justify-between gap-2">
            <h3 className="font-semibold">Select Crew Members</h3>
            <div className="flex gap-2">
              <Button type="button" size="sm" variant="outline" onClick={() => onChange(chooseCrew(offer, crew))} disabled={!crew.length}>
                Select All
              </Button>
              <Button type="button" size="sm" variant="outline" onClick={() => onChange(chooseCrew(offer, []))} disabled={!count}>
                Clear All
              </Button>
            </div>
          </div>
          {crew.length === 0 ? (
            <div className="rounded-xl border border-dashed border-border p-6 text-center text-sm">
              <p className="text-foreground">No crew members found for {offer.artist_name}</p>
              <p className="text-muted-foreground">Add crew in Artist Management first</p>
            </div>
          ) : (
            <div className="grid gap-3 sm:grid-cols-2">
              {crew.map((member) => {
                const chosen = ticked.has(member.id);
                return (
                  <button
                    key={member.id}
                    type="button"
                    role="checkbox"
                    aria-checked={chosen}
                    data-testid="offer-crew-card"
                    onClick={() => onChange(toggleCrewMember(offer, member, crew))}
                    className={`flex items-start gap-3 rounded-xl border p-3 text-left transition-colors ${chosen ? 'border-primary bg-primary/10' : 'border-border bg-surface hover:bg-surface-raised'}`}
                  >
                    <span className={`mt-0.5 flex h-5 w-5 shrink-0 items-center justify-center rounded border ${chosen ? 'border-primary bg-primary text-primary-foreground' : 'border-border'}`}>
                      {chosen ? <Check className="h-3.5 w-3.5" /> : null}
                    </span>
                    <span className="min-w-0 space-y-0.5 text-sm">
                      <span className="block font-medium text-foreground">{member.crew_name}</span>
                      {member.role ? <span className="block text-muted-foreground">{member.role}</span> : null}
                      <span className="block text-muted-foreground">
                        Show {rate(member.show_day_rate)} · Travel {rate(member.travel_day_rate)} · PD {rate(member.per_diem_rate)}
                      </span>
                      {member.home_location ? (
                        <span className="block text-xs text-muted-foreground">
                          {member.home_location}
                          {member.nearest_major_station ? ' • ' + member.nearest_major_station : ''}
                        </span>
                      ) : null}
                    </span>
                  </button>
                );
              })}
            </div>
          )}
          <p className="text-sm text-muted-foreground" data-testid="offer-crew-count">
            {count} crew member{count === 1 ? '' : 's'} selected
          </p>
        </div>
      ) : null}
    </div>
  );
}
