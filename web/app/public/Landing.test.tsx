// The landing form over a fake sign-in service: after "Create Account" it shows its message with every field
// emptied and stays in the mode it was in.
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { afterEach, expect, it, vi } from 'vitest';

const signUp = vi.hoisted(() => vi.fn(async () => ({ data: { user: { id: 'u1' } }, error: null })));

vi.mock('../wiring/auth', () => ({
  auth: {
    isAuthenticated: async () => false,
    signUp,
    updateMe: async () => ({}),
    signIn: async () => ({ data: null, error: { message: 'not here' } }),
    resetPassword: async () => ({ error: null }),
  },
}));

import Landing from './Landing';

afterEach(cleanup);

it('after creating an account shows the message, empties the fields and stays on the sign-up form', async () => {
  render(
    <MemoryRouter initialEntries={['/landing']}>
      <Landing />
    </MemoryRouter>,
  );
  fireEvent.click(await screen.findByRole('button', { name: 'Sign up' }));
  const typed: Array<[string, string]> = [['Full name', 'Zoë Łukasiewicz'], ['Email', 'zoe@example.com'], ['Password', 'first-pass-1'], ['Confirm password', 'first-pass-1']];
  for (const [label, value] of typed) fireEvent.change(screen.getByLabelText(label), { target: { value } });
  fireEvent.click(screen.getByRole('button', { name: 'Create Account' }));

  expect(await screen.findByText('Account created! Check your email to verify.')).toBeTruthy();
  expect(signUp).toHaveBeenCalledWith('zoe@example.com', 'first-pass-1', 'Zoë Łukasiewicz');
  for (const [label] of typed) expect((screen.getByLabelText(label) as HTMLInputElement).value).toBe('');
  expect(screen.getByRole('button', { name: 'Create Account' })).toBeTruthy();
});
