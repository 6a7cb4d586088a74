// A phone number with its actions: call, text and WhatsApp. Each address goes to the system's handler; one the
// system refuses is reported instead of failing silently, and the page never navigates away.
import { MessageCircle, MessageSquare, Phone } from 'lucide-react';
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from '../../foundation/ui/dropdown-menu';
import { openFile } from '../../documents/storedFiles/openFile';
import { toWhatsAppNumber, whatsAppAddress } from './whatsAppNumber';
import { toast } from '../../foundation/ui/toaster';

async function openAction(address: string, failure: string): Promise<void> {
  try {
    await openFile(address);
  } catch (error) {
    toast.error(failure + ': ' + (error instanceof Error ? error.message : String(error)));
  }
}

export function PhoneActionsMenu({ phone, defaultCountryCode = '44' }: { phone: string | null | undefined; defaultCountryCode?: string }) {
  const number = (phone ?? '').trim();
  if (!number) return null;
  const whatsApp = toWhatsAppNumber(number, defaultCountryCode);
  return (
    <DropdownMenu>
      <DropdownMenuTrigger className="inline-flex items-center gap-1 whitespace-nowrap text-sm text-primary hover:underline" data-testid="phone-actions">
        <Phone className="h-3.5 w-3.5" aria-hidden="true" />
        {number}
      </DropdownMenuTrigger>
      <DropdownMenuContent>
        <DropdownMenuItem onSelect={() => void openAction('tel:' + number, 'Could not call')}>
          <Phone className="mr-2 h-4 w-4" aria-hidden="true" />
          Call
        </DropdownMenuItem>
        <DropdownMenuItem onSelect={() => void openAction('sms:' + number, 'Could not send SMS')}>
          <MessageSquare className="mr-2 h-4 w-4" aria-hidden="true" />
          Send SMS
        </DropdownMenuItem>
        {whatsApp && (
          <DropdownMenuItem onSelect={() => void openAction(whatsAppAddress(whatsApp), 'Could not open WhatsApp')}>
            <MessageCircle className="mr-2 h-4 w-4" aria-hidden="true" />
            WhatsApp message
          </DropdownMenuItem>
        )}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
