import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, configure, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { OfferWizard } from './OfferWizard';
import type { OfferTourEntities } from './offerRecords';
import type { RapidBudgetServices } from './rapidBudgetServices';

// Action outcomes are toasts of the app's one toaster; the test reads which were shown.
const toast = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn(), warning: vi.fn(), info: vi.fn() }));
vi.mock('../../foundation/ui/toaster', () => ({ toast }));

// A loaded machine may take more than the default second to draw a page.
configure({ asyncUtilTimeout: 10_000 });

function fakeServices(over: Partial<RapidBudgetServices> = {}) {
  const written: string[] = [];
  const creator = (name: string, fail = false) => ({
    create: vi.fn(async (data: Record<string, unknown>) => {
      if (fail) throw new Error(name + ' refused');
      written.push(name);
      return { id: String(data.id ?? name) };
    }),
  });
  const tourEntities: OfferTourEntities = {
    Tour: creator('Tour'), TourModuleLink: { filter: async () => [], ...creator('TourModuleLink') }, TourvaneTourDate: creator('TourvaneTourDate'), Income: creator('Income', true),
    SalaryLineItem: creator('SalaryLineItem'), BudgetLineItem: creator('BudgetLineItem'), AccommodationLineItem: creator('AccommodationLineItem'),
  };
  const services: RapidBudgetServices = {
    listArtists: async () => [{ id: 'a1', name: 'Quiet Act' }],
    listCrew: async () => [{ id: 'c1', artist_name: 'Someone Else', crew_name: 'Not theirs' }],
    invokeLLM: vi.fn(async () => ({})),
    uploadFile: vi.fn(async () => ({ file_url: 'stored' })),
    extractFromFile: vi.fn(async () => ({})),
    knownRate: vi.fn(async () => 0.85),
    ask: vi.fn(async () => ({ text: '0.85' })),
    saveOffer: vi.fn(async () => ({})),
    tourEntities,
    makeId: () => 'tour-1',
    ...over,
  };
  return { services, written };
}

function renderWizard(services: RapidBudgetServices) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(
    <QueryClientProvider client={client}>
      <MemoryRouter>
        <OfferWizard services={services} />
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

const button = (name: string) => screen.getByRole('button', { name });
const type = (label: string, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });

beforeEach(() => {
  vi.clearAllMocks();
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('OfferWizard', () => {
  it('guards each step, prices a pound offer without a rate, saves it and keeps what a failed conversion wrote', async () => {
    const { services, written } = fakeServices();
    renderWizard(services);
    const next = button('Continue');
    type('Venue / Festival Name *', 'Village Hall');
    type('Offer Amount *', '900');
    expect(next).toHaveProperty('disabled', true);
    type('Show Date *', '2025-03-07');
    expect(next).toHaveProperty('disabled', false);
    fireEvent.click(next);

    expect(button('Continue')).toHaveProperty('disabled', true);
    await screen.findByRole('option', { name: 'Quiet Act' });
    fireEvent.change(screen.getByLabelText('Select Artist *'), { target: { value: 'a1' } });
    screen.getByText('No crew members found for Quiet Act');
    screen.getByText('Add crew in Artist Management first');
    fireEvent.click(button('Continue'));
    fireEvent.click(button('Continue'));

    await screen.findByText('Step 4: Review Costs & Deductions');
    expect([services.knownRate, services.ask].map((call) => vi.mocked(call).mock.calls.length)).toEqual([0, 0]);
    expect(screen.getByTestId('offer-estimated').textContent).toBe('Estimated Profit:£900.00');
    fireEvent.click(button('Calculate'));

    fireEvent.click(await screen.findByRole('button', { name: 'Save Budget' }));
    await screen.findByText('Budget saved!');
    expect(vi.mocked(services.saveOffer).mock.calls[0][0]).toMatchObject({ status: 'completed', venue_name: 'Village Hall', exchange_rate: 1, estimated_profit: 900 });

    fireEvent.click(button('Convert to Standard Tour'));
    await waitFor(() => expect(toast.error).toHaveBeenCalledWith('Failed to create tour. Please try again.'));
    expect(console.error).toHaveBeenCalledWith('[RapidBudget] Failed to convert to tour:', 'Income refused');
    expect(written).toEqual(['Tour', 'TourModuleLink', 'TourModuleLink', 'TourModuleLink', 'TourModuleLink', 'TourvaneTourDate']);
    expect(button('Convert to Standard Tour')).toHaveProperty('disabled', false);
  });

  it.each([
    [
      'a failing e-mail reading',
      { invokeLLM: vi.fn(async () => Promise.reject(new Error('provider down'))) },
      () => {
        fireEvent.mouseDown(screen.getByRole('tab', { name: 'Paste Email' }));
        type('Paste offer email or text', 'Fee 900');
        fireEvent.click(button('Extract with AI'));
      },
      'Failed to parse the email. Please enter details manually.',
    ],
    [
      'a document without offer details',
      { extractFromFile: vi.fn(async () => ({ status: 'error' })) },
      () => {
        fireEvent.mouseDown(screen.getByRole('tab', { name: 'Upload File' }));
        fireEvent.change(screen.getByTestId('offer-file-input'), { target: { files: [new File(['%PDF'], 'offer.pdf', { type: 'application/pdf' })] } });
      },
      'Failed to extract data from file. Please enter details manually.',
    ],
  ])('says so and leaves the form as it was after %s', async (_name, over, act, message) => {
    const { services } = fakeServices(over);
    renderWizard(services);
    type('Venue / Festival Name *', 'Typed Venue');
    act();
    await waitFor(() => expect(toast.error).toHaveBeenCalledWith(message));
    fireEvent.mouseDown(screen.getByRole('tab', { name: 'Manual Entry' }));
    expect((screen.getByLabelText('Venue / Festival Name *') as HTMLInputElement).value).toBe('Typed Venue');
  });
});
