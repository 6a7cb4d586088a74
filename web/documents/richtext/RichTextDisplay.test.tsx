import { cleanup, fireEvent, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { RichTextDisplay } from './RichTextDisplay';

type MobileWindow = Window & { __TOURVANE_MOBILE__?: unknown };

afterEach(() => {
  cleanup();
  delete (window as MobileWindow).__TOURVANE_MOBILE__;
  vi.restoreAllMocks();
});

describe('RichTextDisplay', () => {
  it.each([[''], [null], [undefined]])('draws nothing for %s', (content) => {
    const { container } = render(<RichTextDisplay content={content} />);
    expect(container.innerHTML).toBe('');
  });

  it('shows a bare host with a path as a link opening outside the application', () => {
    const { getByRole } = render(<RichTextDisplay content="<p>Parking at venue.com/parking</p>" className="note" />);
    const link = getByRole('link', { name: 'venue.com/parking' });
    expect(link.getAttribute('href')).toBe('https://venue.com/parking');
    expect(link.getAttribute('target')).toBe('_blank');
    expect(link.getAttribute('rel')).toBe('noopener noreferrer');
    expect(link.closest('.rich-text-display')?.classList.contains('note')).toBe(true);
  });

  it('shows the text of a note without its script element or onclick attribute', () => {
    (window as unknown as { pwned?: boolean }).pwned = false;
    const { container } = render(
      <RichTextDisplay content={'<p onclick="window.pwned = true">Doors 19:00</p><script>window.pwned = true</script>'} />,
    );
    expect(container.textContent).toBe('Doors 19:00');
    expect(container.querySelector('script')).toBeNull();
    expect(container.querySelector('[onclick]')).toBeNull();
    fireEvent.click(container.querySelector('p')!);
    expect((window as unknown as { pwned?: boolean }).pwned).toBe(false);
  });

  it('links a bare address that arrives through plain text content', () => {
    const { getByRole } = render(<RichTextDisplay content="Call sheet: www.example.org" />);
    expect(getByRole('link').getAttribute('href')).toBe('https://www.example.org');
  });

  it('on the mobile shell opens a tapped link in the in-app browser instead of navigating', async () => {
    const open = vi.fn().mockResolvedValue(undefined);
    (window as MobileWindow).__TOURVANE_MOBILE__ = { isNativePlatform: () => true, Browser: { open } };
    const { getByRole } = render(<RichTextDisplay content="<p>https://venue.com</p>" />);
    const click = new MouseEvent('click', { bubbles: true, cancelable: true });
    getByRole('link').dispatchEvent(click);
    expect(click.defaultPrevented).toBe(true);
    await vi.waitFor(() => expect(open).toHaveBeenCalledWith({ url: 'https://venue.com' }));
  });

  it('logs when the in-app browser fails', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const open = vi.fn().mockRejectedValue(new Error('closed'));
    (window as MobileWindow).__TOURVANE_MOBILE__ = { isNativePlatform: () => true, Browser: { open } };
    const { getByRole } = render(<RichTextDisplay content="<p>https://venue.com</p>" />);
    fireEvent.click(getByRole('link'));
    await vi.waitFor(() => expect(error).toHaveBeenCalledWith('[RichTextDisplay] Browser.open failed:', expect.any(Error)));
  });

  it('leaves link clicks to the page outside the mobile shell', () => {
    const { getByRole } = render(<RichTextDisplay content="<p>https://venue.com</p>" />);
    const click = new MouseEvent('click', { bubbles: true, cancelable: true });
    getByRole('link').dispatchEvent(click);
    expect(click.defaultPrevented).toBe(false);
  });
});
