// The five steps of the quick offer calculator: offer, artist and crew, travel, review, summary. A step that
// was reached can be opened again from the step bar; "Continue" needs the offer's venue, date and amount on
// step 1 and an artist on step 2; "Calculate" leaves the review only with a usable rate.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { ArrowLeft, ArrowRight, Calculator } from 'lucide-react';
import { useMemo, useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { CrewStep } from './CrewStep';
import { OfferDetailsStep } from './OfferDetailsStep';
import { offerFigures } from './offerFigures';
import { offerToTour, rapidBudgetRecord } from './offerRecords';
import { crewOfArtist, emptyOffer, offerDetailsComplete, syncCrewTravel, type OfferState } from './offerState';
import type { RapidBudgetServices } from './rapidBudgetServices';
import { ReviewStep } from './ReviewStep';
import { SummaryStep, type SummaryProgress } from './SummaryStep';
import { TravelStep } from './TravelStep';
import { useOfferRate } from './useOfferRate';
import { toast } from '../../foundation/ui/toaster';

export const OFFER_STEPS = [
  { title: 'Offer Details', subtitle: 'Enter the offer information' },
  { title: 'Artist & Crew', subtitle: 'Select artist and crew' },
  { title: 'Travel', subtitle: 'Configure travel requirements' },
  { title: 'Review & Calculate', subtitle: 'Review costs and deductions' },
  { title: 'Summary', subtitle: 'View estimated profit/loss' },
] as const;

const REVIEW = 3;
const SUMMARY = 4;

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export function OfferWizard({ services }: { services: RapidBudgetServices }) {
  const queryClient = useQueryClient();
  const [step, setStep] = useState(0);
  const [reached, setReached] = useState(0);
  const [offer, setOffer] = useState<OfferState>(emptyOffer);
  const [progress, setProgress] = useState<SummaryProgress>({ stage: 'unsaved' });
  const { rate, lookup } = useOfferRate(services);
  const artists = useQuery({ queryKey: ['artists'], queryFn: () => services.listArtists() });
  const crewList = useQuery({ queryKey: ['crewMembers'], queryFn: () => services.listCrew() });
  const artistCrew = useMemo(() => crewOfArtist(crewList.data ?? [], offer.artist_name), [crewList.data, offer.artist_name]);

  const figures = rate.status === 'ready' ? offerFigures(offer, rate.rate) : null;
  const change = (next: OfferState) => {
    setOffer(next);
    // A changed offer is a new budget to save.
    if (progress.stage === 'saved') setProgress({ stage: 'unsaved' });
  };

  const goTo = (target: number) => {
    if (target >= 2) setOffer((current) => syncCrewTravel(current));
    if (target === REVIEW) lookup(offer.offer_currency);
    setStep(target);
    setReached((current) => Math.max(current, target));
  };

  const canContinue = step === 0 ? offerDetailsComplete(offer) : step === 1 ? offer.artist_id !== '' : step === REVIEW ? rate.status === 'ready' : true;

  const save = async () => {
    if (!figures) return;
    setProgress({ stage: 'saving' });
    try {
      await services.saveOffer(rapidBudgetRecord(offer, figures));
      setProgress({ stage: 'saved' });
    } catch (error) {
      console.error('[RapidBudget] Failed to save budget:', messageOf(error));
      toast.error('Failed to save budget. Please try again.');
      setProgress({ stage: 'unsaved' });
    }
  };

  const convert = async () => {
    if (!figures) return;
    setProgress({ stage: 'converting' });
    try {
      const tourId = await offerToTour(services.tourEntities, offer, figures, services.makeId());
      await queryClient.invalidateQueries({ queryKey: ['tours'] });
      setProgress({ stage: 'converted', tourId });
    } catch (error) {
      console.error('[RapidBudget] Failed to convert to tour:', messageOf(error));
      toast.error('Failed to create tour. Please try again.');
      setProgress({ stage: 'saved' });
    }
  };

  const startNew = () => {
    setOffer(emptyOffer());
    setProgress({ stage: 'unsaved' });
    setStep(0);
    setReached(0);
  };

  return (
    <div className="space-y-6" data-testid="offer-wizard">
      <nav aria-label="Steps">
        <ol className="grid gap-2 sm:grid-cols-5">
          {OFFER_STEPS.map((entry, index) => {
            const open = index <= reached && index !== step && progress.stage !== 'converting';
            const current = index === step;
            return (
              <li key={entry.title} className="h-full">
                <button
                  type="button"
                  disabled={!open}
                  aria-current={current ? 'step' : undefined}
                  onClick={() => goTo(index)}
                  className={`flex h-full w-full items-start gap-2 rounded-xl border p-2 text-left transition-colors disabled:cursor-default ${current ? 'border-primary bg-primary/10' : index <= reached ? 'border-border bg-surface hover:bg-surface-raised' : 'border-border bg-surface opacity-60'}`}
                >
                  <span className={`flex h-6 w-6 shrink-0 items-center justify-center rounded-full text-xs font-semibold ${current || index < reached ? 'bg-primary text-primary-foreground' : 'bg-surface-raised text-muted-foreground'}`}>
                    {index + 1}
                  </span>
                  <span className="min-w-0">
                    <span className="block text-sm font-medium text-foreground">{entry.title}</span>
                    <span className="block text-xs text-muted-foreground">{entry.subtitle}</span>
                  </span>
                </button>
              </li>
            );
          })}
        </ol>
      </nav>

      <div className="rounded-2xl border border-border bg-surface p-4 sm:p-6">
        {step === 0 ? <OfferDetailsStep offer={offer} onChange={change} services={services} /> : null}
        {step === 1 ? <CrewStep offer={offer} onChange={change} artists={artists.data ?? []} crew={artistCrew} /> : null}
        {step === 2 ? <TravelStep offer={offer} onChange={change} /> : null}
        {step === REVIEW ? <ReviewStep offer={offer} onChange={change} rate={rate} onRetry={() => lookup(offer.offer_currency)} /> : null}
        {step === SUMMARY && figures ? (
          <SummaryStep offer={offer} figures={figures} progress={progress} onSave={() => void save()} onConvert={() => void convert()} onStartNew={startNew} />
        ) : null}
      </div>

      {step < SUMMARY ? (
        <div className="flex justify-between gap-2">
          <Button type="button" variant="outline" disabled={step === 0} onClick={() => goTo(step - 1)}>
            <ArrowLeft className="h-4 w-4" /> Back
          </Button>
          <Button type="button" disabled={!canContinue} onClick={() => goTo(step + 1)}>
            {step === REVIEW ? (
              <>
                <Calculator className="h-4 w-4" /> Calculate
              </>
            ) : (
              <>
                Continue <ArrowRight className="h-4 w-4" />
              </>
            )}
          </Button>
        </div>
      ) : (
        <Button type="button" variant="outline" disabled={progress.stage === 'converting'} onClick={() => goTo(REVIEW)}>
          <ArrowLeft className="h-4 w-4" /> Back
        </Button>
      )}
    </div>
  );
}
