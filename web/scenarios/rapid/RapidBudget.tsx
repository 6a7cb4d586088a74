// The Rapid Budget page: a quick profit or loss of one offer before it is accepted. The route loads this
// module on first visit, so the real services are imported here directly.
import { ArrowLeft } from 'lucide-react';
import { PageLink } from '../../app/layout/PageLink';
import { Button } from '../../foundation/ui/button';
import { OfferWizard } from './OfferWizard';
import { rapidBudgetServices } from './rapidBudgetWiring';

export default function RapidBudget() {
  return (
    <div className="mx-auto max-w-5xl space-y-6 px-4 py-8" data-testid="rapid-budget">
      <header className="flex items-center gap-4">
        <Button variant="ghost" size="sm" asChild>
          <PageLink page="Tours">
            <ArrowLeft className="h-4 w-4" /> Back
          </PageLink>
        </Button>
        <div>
          <h1 className="text-2xl font-bold text-foreground">Rapid Budget</h1>
          <p className="text-sm text-muted-foreground">Quick profit/loss calculator</p>
        </div>
      </header>
      <OfferWizard services={rapidBudgetServices} />
    </div>
  );
}
