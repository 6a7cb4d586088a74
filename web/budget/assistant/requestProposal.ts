// Asking the assistant: a typed instruction, or each dropped file in turn (pictures converted from HEIC and
// scaled to JPEG first), joined into one proposal with the summary texts the panel shows.
import { encodeDocument } from '../../backend/integrations/directAssistant';
import { prepareUploadFile } from '../../backend/integrations/heicConversion';
import { ASSISTANT_MAX_FILES, PROPOSAL_SCHEMA, documentPrompt, instructionPrompt } from './prompts';
import type { AssistantAction, AssistantProposal } from './proposal';

export type InvokeModel = (args: { prompt: string; response_json_schema: unknown; inline_image?: { base64: string; media_type: string } }) => Promise<unknown>;

export const tooManyFilesMessage = () => `Please drop ${ASSISTANT_MAX_FILES} files or fewer at once.`;
export const NO_CHANGES_MESSAGE = 'AI did not propose any changes. Try rephrasing.';

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? '' : 's'}`;

/** The answer as a proposal: its actions (objects only) and summary. */
export function asProposal(answer: unknown): AssistantProposal {
  const record = (answer ?? {}) as { actions?: unknown; summary?: unknown };
  const actions = Array.isArray(record.actions) ? record.actions.filter((a): a is AssistantAction => typeof a === 'object' && a !== null) : [];
  return { actions, summary: typeof record.summary === 'string' ? record.summary : undefined };
}

export async function proposeFromInstruction(invoke: InvokeModel, instruction: string, context: unknown, year: number): Promise<AssistantProposal> {
  return asProposal(await invoke({ prompt: instructionPrompt(instruction, context, year), response_json_schema: PROPOSAL_SCHEMA }));
}

/** The joined summary of several files' answers, or the texts for none. */
export function filesSummary(perFile: { name: string; summary?: string }[], actionCount: number): string {
  const said = perFile.filter((f) => f.summary?.trim());
  if (actionCount === 0) {
    if (said.length === 0) return 'No budget items found. Try a clearer image, or rephrase as a text instruction.';
    return `No budget items extracted. AI said: "${said.map((f) => f.summary?.trim()).join(' • ')}". Try a clearer image, or rephrase as a text instruction.`;
  }
  if (said.length > 0) return said.map((f) => `${f.name}: ${f.summary?.trim()}`).join(' • ');
  return `Found ${plural(actionCount, 'item')} across ${plural(perFile.length, 'file')}.`;
}

export async function proposeFromFiles(
  invoke: InvokeModel,
  files: readonly File[],
  year: number,
  onProgress: (text: string) => void,
  encode: (file: File) => Promise<{ base64: string; media_type: string }> = async (file) => encodeDocument(await prepareUploadFile(file)),
): Promise<AssistantProposal> {
  if (files.length > ASSISTANT_MAX_FILES) throw new Error(tooManyFilesMessage());
  const actions: AssistantAction[] = [];
  const perFile: { name: string; summary?: string }[] = [];
  for (const [index, file] of files.entries()) {
    onProgress(`Analysing file ${index + 1} of ${files.length}...`);
    const inline = await encode(file);
    const proposal = asProposal(await invoke({ prompt: documentPrompt(file.name, year), response_json_schema: PROPOSAL_SCHEMA, inline_image: inline }));
    actions.push(...proposal.actions);
    perFile.push({ name: file.name, summary: proposal.summary });
  }
  return { actions, summary: filesSummary(perFile, actions.length) };
}
