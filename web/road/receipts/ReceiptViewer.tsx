// The full-screen receipt viewer: the stored file signed for an hour, a PDF framed, a picture shown.
import { Download, X } from 'lucide-react';
import { useEffect, useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { Spinner } from '../../foundation/ui/spinner';
import { downloadFromUrl } from '../../documents/exports';
import { useViewableAddress } from '../../documents/storedFiles';
import { isPdfAddress } from './receiptFiles';
import { VIEW_SECONDS, receiptLink } from './receiptLinks';

interface ReceiptViewerProps {
  address: string;
  fileName?: string;
  onClose: () => void;
}

function lastSegment(address: string): string {
  return address.split(/[?#]/)[0].split('/').filter(Boolean).pop() ?? '';
}

export function ReceiptViewer({ address, fileName, onClose }: ReceiptViewerProps) {
  const [link, setLink] = useState<string | null | undefined>(undefined);
  useEffect(() => {
    let live = true;
    void receiptLink(address, VIEW_SECONDS).then((signed) => live && setLink(signed));
    return () => {
      live = false;
    };
  }, [address]);
  const name = fileName || lastSegment(address) || 'receipt';
  const isPdf = isPdfAddress(address);
  const framed = useViewableAddress(isPdf ? link : null);

  return (
    <div role="dialog" aria-label="Receipt" className="fixed inset-0 z-50 flex items-center justify-center bg-black/90 p-6" onClick={onClose}>
      <div className="absolute right-4 top-4 flex gap-2" onClick={(event) => event.stopPropagation()}>
        {link && (
          <Button variant="secondary" size="sm" onClick={() => void downloadFromUrl(link, name).catch(() => undefined)}>
            <Download className="mr-1 h-4 w-4" /> Download
          </Button>
        )}
        <Button variant="secondary" size="icon" aria-label="Close" onClick={onClose}>
          <X className="h-4 w-4" />
        </Button>
      </div>
      <div className="max-h-full max-w-5xl" onClick={(event) => event.stopPropagation()}>
        {link === undefined && <Spinner label="Loading receipt" />}
        {link === null && <p className="text-white">This receipt cannot be shown.</p>}
        {link && (isPdf ? framed && <iframe title="Receipt" src={framed} className="h-[85vh] w-[80vw] rounded bg-white" /> : <img src={link} alt="Receipt" className="max-h-[85vh] rounded object-contain" />)}
      </div>
    </div>
  );
}
