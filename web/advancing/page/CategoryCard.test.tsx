import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { CategoryCard } from './CategoryCard';

afterEach(cleanup);

function renderCard() {
  render(
    <MemoryRouter>
      <CategoryCard
        tourId="t1"
        venueId="d1"
        category="general"
        status="Not Started"
        group={undefined}
        requests={[]}
        responses={[]}
        messages={[]}
        canEdit
        sending={false}
        onSend={vi.fn()}
        onSaveContacts={vi.fn(async () => undefined)}
        onSaveFiles={vi.fn(async () => undefined)}
        onCopy={vi.fn(async () => null)}
        dayLink={() => '/'}
      />
    </MemoryRouter>,
  );
  fireEvent.click(screen.getByRole('button', { name: 'Expand' }));
  return screen.getByLabelText('To');
}

describe('the send button of an advance card while To is typed in (the field keeps its focus)', () => {
  it.each([
    ['a valid address', 'promoter@wytwornia.pl', true],
    ['a valid address beside a broken one', 'promoter@wytwornia, booking@wytwornia.pl', true],
    ['only a broken address', 'promoter@wytwornia', false],
  ])('%s', (_case, typed, enabled) => {
    const to = renderCard();
    to.focus();
    fireEvent.change(to, { target: { value: typed } });
    expect(document.activeElement).toBe(to);
    const send = screen.getByRole('button', { name: 'Send advance' });
    expect((send as HTMLButtonElement).disabled).toBe(!enabled);
  });

  it('offers nothing to send while To is empty', () => {
    renderCard();
    expect(screen.queryByRole('button', { name: 'Send advance' })).toBeNull();
  });
});
