import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import ipcNames from '../../../context/ipc-names.json';
import { ConfirmProvider } from './ConfirmProvider';
import { toConfirmQuestion, type ConfirmRequest } from './confirmRequest';
import { useConfirm } from './useConfirm';

describe('toConfirmQuestion', () => {
  it.each<[ConfirmRequest | undefined, Partial<ReturnType<typeof toConfirmQuestion>>]>([
    [undefined, { title: 'Confirm', message: 'Are you sure?', confirmText: 'OK', cancelText: 'Cancel', destructive: false }],
    ['Delete this tour?', { message: 'Delete this tour?', destructive: true }],
    ['REMOVE the member', { destructive: true }],
    ['Removing 3 items', { destructive: false }],
    ['Archive this tour?', { destructive: false }],
    [{ message: 'Delete it?', destructive: false }, { destructive: false }],
    [{ message: 'Archive?', destructive: true, title: 'Careful', confirmText: 'Go' }, { destructive: true, title: 'Careful', confirmText: 'Go' }],
  ])('%j', (request, expected) => {
    expect(toConfirmQuestion(request)).toMatchObject(expected);
  });
});

let answer: Promise<boolean> | undefined;
function Asker({ request }: { request: ConfirmRequest }) {
  const { confirm } = useConfirm();
  return <button onClick={() => (answer = confirm(request))}>ask</button>;
}

function setBridge(invoke: ((cmd: string, args: unknown) => Promise<unknown>) | undefined) {
  const target = window as unknown as Record<string, unknown>;
  if (invoke) target[ipcNames.internalsObject] = { invoke, transformCallback: () => 0, convertFileSrc: (p: string) => p };
  else delete target[ipcNames.internalsObject];
}

describe('ConfirmProvider', () => {
  afterEach(() => {
    cleanup();
    setBridge(undefined);
    answer = undefined;
  });

  it('asks in the page: confirm answers true with a red button for a delete question', async () => {
    render(
      <ConfirmProvider>
        <Asker request="Delete this day sheet?" />
      </ConfirmProvider>,
    );
    fireEvent.click(screen.getByText('ask'));
    const ok = await screen.findByRole('button', { name: 'OK' });
    expect(screen.getByText('Confirm')).toBeTruthy();
    expect(ok.className).toContain('bg-destructive');
    await act(async () => fireEvent.click(ok));
    await expect(answer).resolves.toBe(true);
    expect(screen.queryByRole('alertdialog')).toBeNull();
  });

  it.each([
    ['the cancel button', () => fireEvent.click(screen.getByRole('button', { name: 'Keep' }))],
    ['Escape', () => fireEvent.keyDown(screen.getByRole('alertdialog'), { key: 'Escape' })],
  ])('%s answers false; a plain question has the purple button', async (_, dismissIt) => {
    render(
      <ConfirmProvider>
        <Asker request={{ message: 'Send the invitation?', cancelText: 'Keep', confirmText: 'Send' }} />
      </ConfirmProvider>,
    );
    fireEvent.click(screen.getByText('ask'));
    expect((await screen.findByRole('button', { name: 'Send' })).className).toContain('bg-primary');
    await act(async () => dismissIt());
    await expect(answer).resolves.toBe(false);
  });

  it('on the desktop asks the native panel with a warning for destructive questions', async () => {
    const invoke = vi.fn(async () => true);
    setBridge(invoke);
    render(
      <ConfirmProvider>
        <Asker request={{ title: 'Bin', message: 'Remove this tour?' }} />
      </ConfirmProvider>,
    );
    fireEvent.click(screen.getByText('ask'));
    await expect(answer).resolves.toBe(true);
    expect(invoke).toHaveBeenCalledWith(
      'plugin:dialog|confirm',
      { message: 'Remove this tour?', title: 'Bin', kind: 'warning', okButtonLabel: 'OK', cancelButtonLabel: 'Cancel' },
      undefined,
    );
    expect(screen.queryByRole('alertdialog')).toBeNull();
  });

  it('falls back to the in-page dialog when the native panel fails', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    setBridge(async () => {
      throw 'Command plugin:dialog|confirm not allowed by ACL';
    });
    render(
      <ConfirmProvider>
        <Asker request="Continue?" />
      </ConfirmProvider>,
    );
    fireEvent.click(screen.getByText('ask'));
    const ok = await screen.findByRole('button', { name: 'OK' });
    await act(async () => fireEvent.click(ok));
    await expect(answer).resolves.toBe(true);
    expect(warn).toHaveBeenCalled();
    warn.mockRestore();
  });

  it('a second question waits for the first; each promise gets its own answer', async () => {
    const answers: Promise<boolean>[] = [];
    function TwoAsks() {
      const { confirm } = useConfirm();
      return <button onClick={() => answers.push(confirm('First?'), confirm('Second?'))}>ask twice</button>;
    }
    render(
      <ConfirmProvider>
        <TwoAsks />
      </ConfirmProvider>,
    );
    fireEvent.click(screen.getByText('ask twice'));
    await screen.findByText('First?');
    expect(screen.queryByText('Second?')).toBeNull();
    const cancel = screen.getByRole('button', { name: 'Cancel' });
    await act(async () => fireEvent.click(cancel));
    await screen.findByText('Second?');
    const ok = screen.getByRole('button', { name: 'OK' });
    await act(async () => fireEvent.click(ok));
    expect(await Promise.all(answers)).toEqual([false, true]);
  });

  it('useConfirm outside the provider throws', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(() => render(<Asker request="x" />)).toThrow('useConfirm must be used within a ConfirmProvider');
    error.mockRestore();
  });
});
